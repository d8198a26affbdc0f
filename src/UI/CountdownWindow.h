#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class CountdownPlateView;
class GlobalInputMonitor;
class OwnWindowPresses;
class QPropertyAnimation;
class QTimer;
class SessionEscapeMonitors;

// The digit plate of the delayed screenshot: 200 x 200 in the middle of the
// display under the pointer, counting down one second at a time. Escape
// pressed in another program cancels it (the key still reaches that program);
// our own menus, dialogs and other windows keep theirs. Never takes the focus
// and lets the mouse through. Main thread only.
class CountdownWindow final : public QWidget {
    Q_OBJECT
public:
    struct Timing {
        int tickMs = 1000;
        int finishDelayMs = 120;
        int fadeInMs = 180;
        int fadeOutMs = 150;
    };
    struct Options {
        // Escape from other programs; without it only Escape to the plate counts.
        GlobalInputMonitor* inputMonitor = nullptr;
        // Which window of ours a press the monitor heard went to; without it, none of ours.
        OwnWindowPresses* ownPresses = nullptr;
        Timing timing {};
    };

    // Replaces a running countdown (which reports its cancellation at once)
    // and shows a new one of max(seconds, 1). Without any screen onFinish runs
    // at once. onFinish runs finishDelayMs after the plate was hidden.
    static void start(
        int seconds, std::function<void()> onFinish, std::function<void()> onCancel, const Options& options);
    // The countdown on screen, if any.
    static CountdownWindow* current();

    int remaining() const { return remaining_; }
    CountdownPlateView* plate() const { return plate_; }

private:
    CountdownWindow(int seconds, QScreen* screen, std::function<void()> onFinish, std::function<void()> onCancel,
        const Options& options);
    void begin();
    void tick();
    void finish();
    void cancel();
    void cancelImmediately();
    void teardown();
    void hideAndForget();

    const int totalSeconds_;
    int remaining_;
    Options options_;
    std::function<void()> onFinish_;
    std::function<void()> onCancel_;
    CountdownPlateView* plate_;
    QTimer* timer_;
    QPropertyAnimation* fade_;
    SessionEscapeMonitors* escapeMonitors_;
    bool didEnd_ = false;

    static QPointer<CountdownWindow> current_;
};
