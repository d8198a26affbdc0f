/*
 * Watches modifier changes, key presses and mouse buttons across the whole session and passes them
 * to the subscribed handlers. The constructor connects, selects raw events on the root window, and
 * reads the modifiers already held and the keyboard layout; a socket notifier then drives the
 * reading from the event loop. Raw key events carry only keycodes, so the modifier state is
 * rebuilt here from the keys seen going down and up. If setup fails or the connection breaks, the
 * monitor reports itself unavailable.
 */
#include "Platform/X11/X11GlobalInputMonitor.h"

#include "Platform/MainThread.h"
#include "Platform/X11/X11Reply.h"

#include <QSocketNotifier>

#include <xcb/xinput.h>

namespace {

constexpr quint32 escapeKeysym = 0xff1b;

// Core modifier masks and the bits they stand for.
quint32 modifierBitOfIndex(int index)
{
    // The index is the bit position in the core modifier mask. Positions without a bit here, such
    // as Lock (1) and Mod2 (4), give 0; readKeyboardMapping then skips their keys, which are
    // reported as ordinary key presses.
    switch (index) {
    case 0: // Shift
        return GlobalInputMonitor::shift;
    case 2: // Control
        return GlobalInputMonitor::command;
    case 3: // Mod1, Alt
        return GlobalInputMonitor::option;
    case 6: // Mod4, Super
        return GlobalInputMonitor::control;
    default:
        return 0;
    }
}

} // namespace

struct X11GlobalInputMonitor::Connection {
    xcb_connection_t* xcb = nullptr;
    ~Connection()
    {
        // A failed connection is still an object that must be disconnected, so this does not ask
        // for its error state.
        if (xcb) {
            xcb_disconnect(xcb);
        }
    }
};

X11GlobalInputMonitor::X11GlobalInputMonitor()
    : connection_(std::make_unique<Connection>())
{
    MainThread::check("X11GlobalInputMonitor");
    available_ = connect();
    if (available_) {
        notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_->xcb), QSocketNotifier::Read, this);
        QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    }
}

X11GlobalInputMonitor::~X11GlobalInputMonitor() = default;

bool X11GlobalInputMonitor::connect()
{
    int screenNumber = 0;
    connection_->xcb = xcb_connect(nullptr, &screenNumber);
    xcb_connection_t* c = connection_->xcb;
    if (xcb_connection_has_error(c)) {
        return false;
    }
    // This reply is cached and owned by xcb, so unlike the others it must not be freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    if (!extension || !extension->present) {
        return false;
    }
    xinputOpcode_ = extension->major_opcode;
    // 2.2: raw events reach us while another client grabs the keyboard.
    X11Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2) {
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    if (!screens.rem) {
        return false;
    }
    const xcb_window_t root = screens.data->root;

    // The request expects the mask words directly behind the header, which this layout provides.
    // mask_len counts units of four bytes, hence 1.
    struct {
        xcb_input_event_mask_t head;
        quint32 mask;
    } selection {};
    selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    selection.head.mask_len = 1;
    selection.mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
        | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    // Events are selected before the pointer state is asked for, so no change is lost in between:
    // whatever happens after the query arrives as an event.
    const xcb_void_cookie_t selected = xcb_input_xi_select_events_checked(c, root, 1, &selection.head);
    const xcb_query_pointer_cookie_t pointerCookie = xcb_query_pointer(c, root);
    if (X11Reply<xcb_generic_error_t> error(xcb_request_check(c, selected)); error) {
        return false;
    }
    if (X11Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, pointerCookie, nullptr)); pointer) {
        // The low eight bits of the mask are the modifiers and the higher ones mouse buttons. With
        // Shift and Control held the mask is 0x05, so indices 0 and 2 add their bits.
        for (int index = 0; index < 8; ++index) {
            if (pointer->mask & (1u << index)) {
                initialModifiers_ |= modifierBitOfIndex(index);
            }
        }
    }
    modifiers_ = initialModifiers_;
    readKeyboardMapping();
    return true;
}

void X11GlobalInputMonitor::readKeyboardMapping()
{
    xcb_connection_t* c = connection_->xcb;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t minKeycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    // Both requests are sent before either reply is awaited, which saves a round trip.
    const auto modifiersCookie = xcb_get_modifier_mapping(c);
    const auto keyboardCookie = xcb_get_keyboard_mapping(c, minKeycode, count);

    modifierKeycodes_.clear();
    if (X11Reply<xcb_get_modifier_mapping_reply_t> modifiers(
            xcb_get_modifier_mapping_reply(c, modifiersCookie, nullptr));
        modifiers) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        for (int index = 0; index < 8; ++index) {
            for (int k = 0; k < perModifier; ++k) {
                // The table has eight rows of perModifier keycodes: with 4 per row, Control (index
                // 2) takes entries 8 to 11. Unused entries are 0.
                const xcb_keycode_t keycode = keycodes[index * perModifier + k];
                if (keycode != 0 && modifierBitOfIndex(index) != 0) {
                    // Bits are combined because one key may be listed under several modifiers.
                    modifierKeycodes_[keycode] |= modifierBitOfIndex(index);
                }
            }
        }
    }
    escapeKeycodes_.clear();
    if (X11Reply<xcb_get_keyboard_mapping_reply_t> keyboard(xcb_get_keyboard_mapping_reply(c, keyboardCookie, nullptr));
        keyboard) {
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
        const int perKeycode = keyboard->keysyms_per_keycode;
        const int total = xcb_get_keyboard_mapping_keysyms_length(keyboard.get());
        for (int i = 0; i < total; ++i) {
            if (keysyms[i] == escapeKeysym && perKeycode > 0) {
                // Keysyms come in groups of perKeycode. With a lowest keycode of 8 and 7 keysyms
                // per key, entry 7 belongs to keycode 8 + 7 / 7 = 9. Escape counts at any shift
                // level.
                escapeKeycodes_.insert(minKeycode + i / perKeycode);
            }
        }
    }
}

std::unique_ptr<GlobalInputMonitor::Subscription> X11GlobalInputMonitor::addMonitor(Handler handler)
{
    MainThread::check("X11GlobalInputMonitor::addMonitor");
    return handlers_.add(std::move(handler));
}

void X11GlobalInputMonitor::readEvents()
{
    xcb_connection_t* c = connection_->xcb;
    // Empty the queue completely: the notifier only watches the socket, and events that xcb has
    // already read into memory, for instance while readKeyboardMapping waits for its replies,
    // would not wake it.
    while (X11Reply<xcb_generic_event_t> event { xcb_poll_for_event(c) }) {
        const quint8 type = event->response_type & 0x7f;
        // The server sends this to clients unasked when the layout changes, and keycodes looked up
        // in the old tables would then be wrong.
        if (type == XCB_MAPPING_NOTIFY) {
            readKeyboardMapping();
        } else if (type == XCB_GE_GENERIC) {
            handleRawEvent(event.get());
        }
    }
    // A null event means either an empty queue or a broken connection. A closed socket stays
    // readable, so the notifier would keep firing if left enabled.
    if (xcb_connection_has_error(c)) {
        // The server went away: nothing more will come.
        notifier_->setEnabled(false);
        available_ = false;
    }
}

void X11GlobalInputMonitor::handleRawEvent(const void* generic)
{
    const auto* ge = static_cast<const xcb_ge_generic_event_t*>(generic);
    // Other extensions use the generic event type too, and their event numbers may coincide with
    // those of XInput.
    if (ge->extension != xinputOpcode_) {
        return;
    }
    // Raw key releases and button presses have detail and time at the same place, so one cast
    // serves all three cases.
    const auto* raw = static_cast<const xcb_input_raw_key_press_event_t*>(generic);
    const quint32 detail = raw->detail;
    switch (ge->event_type) {
    case XCB_INPUT_RAW_KEY_PRESS: {
        const auto modifier = modifierKeycodes_.find(detail);
        if (modifier != modifierKeycodes_.end()) {
            // Keycodes are kept rather than bits so that two keys of one modifier work: with both
            // Shift keys down, releasing one leaves Shift set. The second press changes no bits
            // and is not reported.
            heldModifierKeycodes_.insert(detail);
            const quint32 before = modifiers_;
            modifiers_ = modifiersOfHeldKeys();
            if (modifiers_ != before) {
                handlers_.deliver({ Event::Kind::modifiersChanged, modifiers_, false, 0, raw->time });
            }
            return;
        }
        handlers_.deliver({ Event::Kind::keyDown, modifiers_, escapeKeycodes_.count(detail) != 0, 0, raw->time });
        return;
    }
    case XCB_INPUT_RAW_KEY_RELEASE: {
        const auto modifier = modifierKeycodes_.find(detail);
        if (modifier == modifierKeycodes_.end()) {
            return;
        }
        heldModifierKeycodes_.erase(detail);
        // A modifier held before we started is let go with its key.
        initialModifiers_ &= ~modifier->second;
        const quint32 before = modifiers_;
        modifiers_ = modifiersOfHeldKeys();
        if (modifiers_ != before) {
            handlers_.deliver({ Event::Kind::modifiersChanged, modifiers_, false, 0, raw->time });
        }
        return;
    }
    case XCB_INPUT_RAW_BUTTON_PRESS:
        // The detail is the button number here, not a keycode.
        handlers_.deliver({ Event::Kind::buttonDown, modifiers_, false, static_cast<int>(detail), raw->time });
        return;
    default:
        return;
    }
}

// Bits are looked up afresh on each call, so after a layout change a held key counts with its new
// meaning, or not at all if it is no longer a modifier.
quint32 X11GlobalInputMonitor::modifiersOfHeldKeys() const
{
    quint32 bits = initialModifiers_;
    for (const quint32 keycode : heldModifierKeycodes_) {
        const auto found = modifierKeycodes_.find(keycode);
        if (found != modifierKeycodes_.end()) {
            bits |= found->second;
        }
    }
    return bits;
}
