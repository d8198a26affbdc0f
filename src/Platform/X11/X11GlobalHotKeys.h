#pragma once

#include "Platform/GlobalHotKeys.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <map>

// Hot keys as passive key grabs on the root window, over the application's
// own X connection, in every Caps Lock and Num Lock state; presses arrive
// through Qt's native event filter on the main thread.
class X11GlobalHotKeys final : public GlobalHotKeys, private QAbstractNativeEventFilter {
public:
    X11GlobalHotKeys(xcb_connection_t* connection, xcb_window_t root);
    ~X11GlobalHotKeys() override;

    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    Status registerHotKey(quint32 id, quint32 keyCode, quint32 carbonModifiers) override;
    void unregisterHotKey(quint32 id) override;

private:
    struct Grab {
        xcb_keycode_t keycode;
        quint16 modifiers;
    };
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void ungrab(const Grab& grab);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    Handler handler_;
    std::map<quint32, Grab> grabs_;
};
