#pragma once

#include "Platform/OwnWindowPresses.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>

#include <deque>

#include <xcb/xcb.h>

// Sees through Qt's native event filter every key and button press our windows
// get (buttons as core or XInput2 events, whichever Qt asked for), with its
// server time and window. A question is answered when a property change on a
// hidden window of its own, sent after the press was reported, comes back on
// Qt's connection: the server sends events to a client in order, so every
// press before it has been seen by then.
class X11OwnWindowPresses final : public OwnWindowPresses, private QAbstractNativeEventFilter {
public:
    X11OwnWindowPresses(xcb_connection_t* connection, xcb_window_t root);
    ~X11OwnWindowPresses() override;

    void findReceiver(
        Kind kind, quint32 serverTimeMs, QObject* context, std::function<void(quintptr window)> answer) override;

private:
    struct Press {
        Kind kind;
        xcb_timestamp_t time;
        xcb_window_t window;
    };
    struct Question {
        Kind kind;
        xcb_timestamp_t time;
        QPointer<QObject> context;
        std::function<void(quintptr window)> answer;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void remember(Kind kind, xcb_timestamp_t time, xcb_window_t window);
    void answerOldestQuestion();

    xcb_connection_t* connection_;
    // An input-only window that is never mapped; its property changes are the markers.
    xcb_window_t marker_;
    // 0 without the XInput extension.
    uint8_t xinputOpcode_ = 0;
    quint32 markersSent_ = 0;
    // The last presses our windows got, oldest first.
    std::deque<Press> presses_;
    // In the order their markers were sent.
    std::deque<Question> questions_;
};
