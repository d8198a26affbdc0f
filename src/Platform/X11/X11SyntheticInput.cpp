/*
 * Turns a number of wheel clicks into XTest button presses and releases at a root pixel.
 * scrollWheel() holds the lock for the whole batch, since connect() and the requests share one
 * connection. That connection stays open until destruction, while a failed attempt is remembered
 * and not repeated.
 */
#include "Platform/X11/X11SyntheticInput.h"

#include "Platform/X11/X11Reply.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

X11SyntheticInput::~X11SyntheticInput()
{
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

bool X11SyntheticInput::connect()
{
    if (connection_ || failed_) {
        return connection_ != nullptr;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    const xcb_query_extension_reply_t* extension
        = xcb_connection_has_error(c) ? nullptr : xcb_get_extension_data(c, &xcb_test_id);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; extension && i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    if (!extension || !extension->present || !screens.rem) {
        // A connection in error must be released as well, so every failure takes this path.
        xcb_disconnect(c);
        failed_ = true;
        return false;
    }
    connection_ = c;
    root_ = screens.data->root;
    return true;
}

bool X11SyntheticInput::scrollWheel(QPoint rootPixel, int clicks)
{
    std::lock_guard guard(lock_);
    if (!connect()) {
        return false;
    }
    // Wheel events go to the window under the pointer: it is brought back to
    // the area's centre before every batch.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(rootPixel.x()),
        static_cast<int16_t>(rootPixel.y()), 0);
    // The sign picks the button: 3 clicks press and release button 5 three times, -2 button 4
    // twice.
    const quint8 button = clicks > 0 ? 5 : 4;
    xcb_void_cookie_t last {};
    for (int i = 0; i < std::abs(clicks); ++i) {
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        last
            = xcb_test_fake_input_checked(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // Without a release there is no cookie to check, so the pointer move is flushed by hand.
    if (clicks == 0) {
        xcb_flush(connection_);
        return !xcb_connection_has_error(connection_);
    }
    // Sends the batch and waits until the server has dealt with the last release.
    X11Reply<xcb_generic_error_t> error(xcb_request_check(connection_, last));
    return !error && !xcb_connection_has_error(connection_);
}

std::unique_ptr<SyntheticInput> SyntheticInputFactory::make()
{
    return std::make_unique<X11SyntheticInput>();
}
