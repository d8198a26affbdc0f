/*
 * Grabs the whole keyboard over a private X connection and reports key presses to a callback.
 * grab() opens the connection, then starts a socket notifier, a heartbeat timer and a watchdog;
 * release() takes them down in the reverse sense. The atomic held_ is shared with the watchdog,
 * which can end the grab while the main thread hangs.
 */
#include "Platform/X11/X11KeyboardGrab.h"

#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"
#include "Platform/X11/X11Reply.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

namespace {

std::chrono::steady_clock::rep nowTicks()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

} // namespace

X11KeyboardGrab::X11KeyboardGrab() = default;

X11KeyboardGrab::~X11KeyboardGrab()
{
    release();
}

bool X11KeyboardGrab::isHeld() const
{
    return held_;
}

bool X11KeyboardGrab::grab(std::function<void()> onKeyDown)
{
    MainThread::check("X11KeyboardGrab::grab");
    // An open connection blocks a second grab even after the watchdog let the keyboard go, so
    // release() must come first.
    if (connection_) {
        return false;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; !xcb_connection_has_error(c) && i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    if (xcb_connection_has_error(c) || !screens.rem) {
        xcb_disconnect(c);
        return false;
    }
    X11Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(c,
        xcb_grab_keyboard(c, 0, screens.data->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) {
        xcb_disconnect(c);
        return false;
    }
    connection_ = c;
    onKeyDown_ = std::move(onKeyDown);
    held_ = true;
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    // Set before the watchdog starts, since the initial 0 would look like a very long stall.
    lastBeat_ = nowTicks();
    heartbeat_ = new QTimer(this);
    heartbeat_->setInterval(heartbeatInterval);
    QObject::connect(heartbeat_, &QTimer::timeout, this, [this] { lastBeat_ = nowTicks(); });
    heartbeat_->start();
    {
        std::lock_guard guard(lock_);
        watching_ = true;
    }
    watchdog_ = std::make_unique<SerialQueue>(QStringLiteral("vistel.keyboard-grab-watchdog"));
    watchdog_->async([this] { watch(); });
    return true;
}

void X11KeyboardGrab::release()
{
    if (!connection_) {
        return;
    }
    MainThread::check("X11KeyboardGrab::release");
    {
        // Changed under the lock so that watch() cannot miss the wake between its test and its
        // wait.
        std::lock_guard guard(lock_);
        watching_ = false;
    }
    wake_.notify_all();
    watchdog_.reset();
    ungrab();
    // Release may run inside the notifier's own signal.
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
    delete heartbeat_;
    heartbeat_ = nullptr;
    onKeyDown_ = nullptr;
    xcb_disconnect(connection_);
    connection_ = nullptr;
}

// Any thread: xcb serialises the requests of one connection.
void X11KeyboardGrab::ungrab()
{
    // The exchange lets one caller through, so the main thread and the watchdog never both send
    // the ungrab.
    if (held_.exchange(false)) {
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
}

void X11KeyboardGrab::watch()
{
    std::unique_lock guard(lock_);
    while (watching_) {
        wake_.wait_for(guard, heartbeatInterval, [this] { return !watching_; });
        if (!watching_) {
            return;
        }
        // With a beat every 100 ms, an age of 1600 ms exceeds the 1500 ms allowed and ends the
        // grab; the connection stays open for release().
        const auto sinceBeat = std::chrono::steady_clock::duration(nowTicks() - lastBeat_.load());
        if (sinceBeat > allowedStall) {
            ungrab();
            return;
        }
    }
}

void X11KeyboardGrab::readEvents()
{
    int presses = 0;
    while (X11Reply<xcb_generic_event_t> event { xcb_poll_for_event(connection_) }) {
        // The top bit marks events sent by other clients and is masked off.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            ++presses;
        }
    }
    if (xcb_connection_has_error(connection_)) {
        notifier_->setEnabled(false);
        held_ = false;
    }
    // The handler may release the grab (and this connection).
    const auto handler = onKeyDown_;
    // held_ is read again before each call, so a release in the first call drops the remaining
    // presses. The handler must not destroy this object.
    for (int i = 0; i < presses && handler && held_; ++i) {
        handler();
    }
}

std::unique_ptr<KeyboardGrab> KeyboardGrabFactory::make()
{
    return std::make_unique<X11KeyboardGrab>();
}
