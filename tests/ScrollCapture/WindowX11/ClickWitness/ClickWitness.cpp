// Usage: scroll_click_witness <x> <y> <width> <height> [override-redirect]
// Shows a window at root coordinates, prints "ready <window id>" once it is
// mapped, then "press <root x> <root y>" for every button press it gets. An
// ordinary window is mapped by the window manager; an override-redirect one
// at once, on top, left alone by the window manager. Ends when its connection
// closes or stdin reaches its end.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s x y width height [override-redirect]\n", argv[0]);
        return 2;
    }
    const bool overrideRedirect = argc > 5 && std::strcmp(argv[5], "override-redirect") == 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[]
        = { 0x3c6e8cu, overrideRedirect ? 1u : 0u, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY };
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(std::atoi(argv[1])),
        int16_t(std::atoi(argv[2])), uint16_t(std::atoi(argv[3])), uint16_t(std::atoi(argv[4])), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const char title[] = "click witness";
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
    // The position as given (user-specified), not one the window manager picks.
    const uint32_t hints[18] = { 1u | 2u | 4u | 8u, uint32_t(std::atoi(argv[1])), uint32_t(std::atoi(argv[2])),
        uint32_t(std::atoi(argv[3])), uint32_t(std::atoi(argv[4])) };
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(c, window);
    xcb_flush(c);

    bool ready = false;
    pollfd fds[2] = { { xcb_get_file_descriptor(c), POLLIN, 0 }, { STDIN_FILENO, POLLIN, 0 } };
    while (!xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            switch (event->response_type & 0x7f) {
            case XCB_MAP_NOTIFY:
                if (!ready) {
                    ready = true;
                    std::printf("ready %u\n", window);
                    std::fflush(stdout);
                }
                break;
            case XCB_BUTTON_PRESS: {
                const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event.get());
                std::printf("press %d %d\n", press->root_x, press->root_y);
                std::fflush(stdout);
                break;
            }
            default:
                break;
            }
        }
        if (poll(fds, 2, -1) < 0) {
            break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                break;
            }
        }
    }
    xcb_disconnect(c);
    return 0;
}
