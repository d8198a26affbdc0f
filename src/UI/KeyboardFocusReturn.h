#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Gives the keyboard to one of our windows, or back to it after something
// else had it (a sampler's panels, a dialog, a menu, another program's grab).
// The window is activated as the window manager expects (_NET_ACTIVE_WINDOW
// with the time of the user's last input) and given the X input focus; then
// it is asked again for a while, because a grab may still hold the keyboard
// and the window manager may move the focus once more as the other window
// goes. Main thread only.
class KeyboardFocusReturn final : public QObject {
public:
    enum class Hold {
        // Asked again until the window has the keyboard.
        untilTaken,
        // Also taken back whenever none of our windows has it, for a few seconds.
        whileSettling,
        // The same for half a second only: for a window the user may leave
        // for another program's at once.
        briefly,
    };

    explicit KeyboardFocusReturn(QObject* parent = nullptr);

    // Focuses `target` (a widget of the window), replacing any earlier request.
    void start(QWidget* target, Hold hold);
    void stop();
    bool isActive() const { return retry_.isActive(); }

    // The same through a request kept by the target's window: for callers
    // without a place to keep one.
    static void giveBack(QWidget* target, Hold hold = Hold::untilTaken);

private:
    void take();
    void retry();

    QPointer<QWidget> target_;
    Hold hold_ = Hold::untilTaken;
    int attempts_ = 0;
    QTimer retry_;
};
