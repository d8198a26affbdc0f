#pragma once

#include <QObject>
#include <QPointer>

class KeyboardFocusReturn;
class QWidget;

// The window manager gives the keyboard only to windows it manages: once it
// has left one of our floating windows (a click into another program, a
// window of ours shown and closed), a press inside takes it back, for the
// control pressed when that one takes focus on a click. Lives as long as the
// window (its child).
class KeyboardOnPress final : public QObject {
public:
    // request: how the keyboard is taken (kept by the window's owner, which
    // may use it for other requests too).
    KeyboardOnPress(QWidget* window, KeyboardFocusReturn& request);
    ~KeyboardOnPress() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QPointer<KeyboardFocusReturn> request_;
};
