/*
 * Reports changes of the root window's active-window property to a single handler. The factory
 * takes Qt's own X connection, the constructor adds property events to what that connection
 * selects on the root, and the native event filter then picks the matching notifications out of
 * Qt's event stream. Without an X11 connection the factory returns an object that does nothing, so
 * callers need no null check.
 */
#include "Platform/X11/X11ActiveWindowChanges.h"

#include "Platform/X11/X11Reply.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>

namespace {

class NoActiveWindowChanges final : public ActiveWindowChanges {
public:
    void setHandler(Handler) override { }
};

} // namespace

X11ActiveWindowChanges::X11ActiveWindowChanges(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection)
    , root_(root)
{
    const char* name = "_NET_ACTIVE_WINDOW";
    // The 0 creates the atom if it does not exist yet, so the watch can start before a window
    // manager does.
    const auto atomCookie = xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name);
    const auto attributesCookie = xcb_get_window_attributes(connection_, root_);
    if (const X11Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection_, atomCookie, nullptr)); atom) {
        activeWindow_ = atom->atom;
    }
    const X11Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, attributesCookie, nullptr));
    // Our connection's other selections on the root must stay.
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // This request replaces the connection's whole mask for the root, hence the merged value. No
    // reply is awaited, so it is flushed out.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ActiveWindowChanges::~X11ActiveWindowChanges()
{
    // The application object may be destroyed first, and there is then nothing to unregister from.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
    }
}

bool X11ActiveWindowChanges::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || activeWindow_ == XCB_ATOM_NONE) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by other clients: 0x9C & 0x7F is 28, a property notification.
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    // The state field is not read, so removing the property calls the handler too.
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window == root_ && notify->atom == activeWindow_ && handler_) {
        handler_(notify->time);
    }
    // Qt watches root properties too.
    return false;
}

namespace ActiveWindowChangesFactory {

std::unique_ptr<ActiveWindowChanges> make()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const xcb_screen_t* screen = connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
    if (!screen) {
        return std::make_unique<NoActiveWindowChanges>();
    }
    return std::make_unique<X11ActiveWindowChanges>(connection, screen->root);
}

} // namespace ActiveWindowChangesFactory
