#pragma once

#include "Platform/OwnWindowKeyPresses.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>

#include <deque>

#include <xcb/xcb.h>

// Sees through Qt's native event filter every key press our windows get, with
// its server time and window. A question is answered when a property change
// on a hidden window of its own, sent after the press was reported, comes back
// on Qt's connection: the server sends events to a client in order, so every
// key press before it has been seen by then.
class X11OwnWindowKeyPresses final : public OwnWindowKeyPresses, private QAbstractNativeEventFilter {
public:
    X11OwnWindowKeyPresses(xcb_connection_t* connection, xcb_window_t root);
    ~X11OwnWindowKeyPresses() override;

    void findReceiver(quint32 serverTimeMs, QObject* context, std::function<void(quintptr window)> answer) override;

private:
    struct Press {
        xcb_timestamp_t time;
        xcb_window_t window;
    };
    struct Question {
        xcb_timestamp_t time;
        QPointer<QObject> context;
        std::function<void(quintptr window)> answer;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void answerOldestQuestion();

    xcb_connection_t* connection_;
    // An input-only window that is never mapped; its property changes are the markers.
    xcb_window_t marker_;
    quint32 markersSent_ = 0;
    // The last key presses our windows got, oldest first.
    std::deque<Press> presses_;
    // In the order their markers were sent.
    std::deque<Question> questions_;
};
