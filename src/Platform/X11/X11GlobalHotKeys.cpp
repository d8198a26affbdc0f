/*
 * Turns hot key registrations into key grabs on the root window and calls one handler with the id
 * of the key pressed. A registration translates the key, grabs it once for each lock state and is
 * remembered only if all the grabs succeed. Presses then come in through the native event filter,
 * which strips the lock bits and looks for a matching grab. The factory at the end falls back to
 * an object that refuses registrations when Qt does not run on X11.
 */
#include "Platform/X11/X11GlobalHotKeys.h"

#include "Platform/KeyMapping.h"
#include "Platform/X11/X11Reply.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <array>

namespace {

// Caps Lock and Num Lock (Mod2 on every common keymap) must not stop a hot key.
constexpr std::array<quint16, 4> kLockVariants { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };
constexpr quint16 kIgnoredState = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
// Shift, Lock, Control and Mod1 to Mod5: the state bits of the keyboard.
constexpr quint16 kKeyboardState = 0xFF;
// The core protocol's BadAccess, the answer to a grab when another client already holds the same
// key and modifiers.
constexpr uint8_t kBadAccess = 10;

class UnavailableGlobalHotKeys final : public GlobalHotKeys {
public:
    void setHandler(Handler) override { }
    Status registerHotKey(quint32, quint32, quint32) override { return Status::unavailable; }
    void unregisterHotKey(quint32) override { }
};

} // namespace

X11GlobalHotKeys::X11GlobalHotKeys(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection)
    , root_(root)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalHotKeys::~X11GlobalHotKeys()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
    }
    for (const auto& [id, grab] : grabs_) {
        ungrab(grab);
    }
    xcb_flush(connection_);
}

GlobalHotKeys::Status X11GlobalHotKeys::registerHotKey(quint32 id, quint32 keyCode, quint32 carbonModifiers)
{
    // Registering an id again replaces its key. The old grab is gone even if the new one then
    // fails.
    unregisterHotKey(id);
    const auto keycode = KeyMapping::x11KeycodeFromKeyCode(keyCode);
    if (!keycode) {
        return Status::noSuchKey;
    }
    const Grab grab { static_cast<xcb_keycode_t>(*keycode), KeyMapping::x11ModifierMask(carbonModifiers) };
    std::array<xcb_void_cookie_t, kLockVariants.size()> cookies {};
    // All requests go out before the first check, so the four grabs do not cost a wait each.
    for (std::size_t i = 0; i < kLockVariants.size(); ++i) {
        cookies[i] = xcb_grab_key_checked(connection_, 0, root_, grab.modifiers | kLockVariants[i], grab.keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    Status status = Status::registered;
    // The first error decides the status, but the remaining cookies are still checked so that
    // their errors are collected too.
    for (const xcb_void_cookie_t cookie : cookies) {
        const X11Reply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        if (error && status == Status::registered) {
            status = error->error_code == kBadAccess ? Status::heldByAnotherClient : Status::unavailable;
        }
    }
    if (status != Status::registered) {
        // Variants that did succeed must not linger.
        ungrab(grab);
        xcb_flush(connection_);
        return status;
    }
    grabs_[id] = grab;
    return status;
}

void X11GlobalHotKeys::unregisterHotKey(quint32 id)
{
    const auto it = grabs_.find(id);
    if (it == grabs_.end()) {
        return;
    }
    ungrab(it->second);
    grabs_.erase(it);
    xcb_flush(connection_);
}

void X11GlobalHotKeys::ungrab(const Grab& grab)
{
    for (const quint16 variant : kLockVariants) {
        xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers | variant);
    }
}

bool X11GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client with SendEvent, so it is masked off
    // before the comparison.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) {
        return false;
    }
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Grabbed keys are reported against the root window; other key presses belong to our own
    // windows and go on to Qt.
    if (press->event != root_) {
        return false;
    }
    // Control with Caps Lock and Num Lock on arrives as 0x16; without the lock bits 0x12 it is
    // 0x04, the mask the grab was stored with. Mouse button bits lie above 0xFF and drop out as
    // well.
    const quint16 state = press->state & kKeyboardState & ~kIgnoredState;
    for (const auto& [id, grab] : grabs_) {
        if (grab.keycode == press->detail && grab.modifiers == state) {
            if (handler_) {
                handler_(id);
            }
            // Leaving right after the handler matters: it may register or unregister keys, which
            // changes the map being walked. True keeps the event from Qt.
            return true;
        }
    }
    return false;
}

namespace GlobalHotKeysFactory {

std::unique_ptr<GlobalHotKeys> make()
{
    // The interface is null when Qt runs on another platform plugin, such as Wayland.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return std::make_unique<UnavailableGlobalHotKeys>();
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen) {
        return std::make_unique<UnavailableGlobalHotKeys>();
    }
    return std::make_unique<X11GlobalHotKeys>(connection, screen->root);
}

} // namespace GlobalHotKeysFactory
