#pragma once

#include "Platform/ActiveWindowChanges.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

// Watches the root window's _NET_ACTIVE_WINDOW through Qt's native event
// filter, adding the property-change mask to what the connection already
// selects on the root.
class X11ActiveWindowChanges final : public ActiveWindowChanges, private QAbstractNativeEventFilter {
public:
    X11ActiveWindowChanges(xcb_connection_t* connection, xcb_window_t root);
    ~X11ActiveWindowChanges() override;

    void setHandler(Handler handler) override { handler_ = std::move(handler); }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t activeWindow_ = XCB_ATOM_NONE;
    Handler handler_;
};
