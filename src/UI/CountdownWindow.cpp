/*
 * Runs a countdown in a window that manages its own lifetime. start ends a running countdown,
 * builds the window and calls begin, which shows it and starts the timer and the Escape monitors.
 * From there tick leads to finish, Escape to cancel, and a newer start to cancelImmediately. These
 * three endings share didEnd_, so the first one wins; each stops the inputs through teardown,
 * hides through hideAndForget and schedules the deletion.
 */
#include "UI/CountdownWindow.h"

#include "Platform/MainThread.h"
#include "UI/CountdownPlateView.h"
#include "UI/FloatingWindowStack.h"
#include "UI/SessionEscapeMonitors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kPlateSize = 200;
constexpr double kCornerRadius = 28;

QScreen* screenUnderPointer()
{
    // Displays of different sizes leave gaps in the desktop that belong to no screen; screenAt
    // returns null there and the primary screen takes over.
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen;
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        return primary;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

} // namespace

QPointer<CountdownWindow> CountdownWindow::current_;

void CountdownWindow::start(
    int seconds, std::function<void()> onFinish, std::function<void()> onCancel, const Options& options)
{
    MainThread::check("CountdownWindow::start");
    if (current_) {
        // Unless the old countdown is already ending, its onCancel runs inside this call, with
        // current() already null and the new window not yet built.
        current_->cancelImmediately();
    }
    QScreen* screen = screenUnderPointer();
    if (!screen) {
        if (onFinish) {
            onFinish();
        }
        return;
    }
    auto* window = new CountdownWindow(std::max(seconds, 1), screen, std::move(onFinish), std::move(onCancel), options);
    current_ = window;
    window->begin();
}

CountdownWindow* CountdownWindow::current()
{
    return current_.data();
}

CountdownWindow::CountdownWindow(int seconds, QScreen* screen, std::function<void()> onFinish,
    std::function<void()> onCancel, const Options& options)
    : QWidget(nullptr)
    , totalSeconds_(seconds)
    , remaining_(seconds)
    , options_(options)
    , onFinish_(std::move(onFinish))
    , onCancel_(std::move(onCancel))
    , plate_(new CountdownPlateView(this))
    , timer_(new QTimer(this))
    , fade_(new QPropertyAnimation(this, "windowOpacity", this))
    , escapeMonitors_(new SessionEscapeMonitors(
          { options.inputMonitor, options.ownPresses, SessionEscapeMonitors::ModifiedEscape::counts },
          [this] { return std::vector<const QWidget*> { this }; }, [this] { cancel(); }, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::countdown, FloatingWindowOptions::Mouse::ignored,
            FloatingWindowOptions::Keyboard::none, { 0, kCornerRadius } });
    setFixedSize(kPlateSize, kPlateSize);
    plate_->setGeometry(rect());
    // The screen's full frame, not its available area.
    const QRect frame = screen->geometry();
    // On a 1920 x 1080 screen at 0, 0 the plate lands at 860, 440.
    move(frame.x() + (frame.width() - kPlateSize) / 2, frame.y() + (frame.height() - kPlateSize) / 2);
    plate_->setDigit(remaining_, false);
}

void CountdownWindow::begin()
{
    const bool fades = FloatingWindowStack::shared().isTranslucent(this);
    // Set before the window is shown, so a fading plate does not flash at full strength. An opaque
    // window skips the fade and starts at 1.
    setWindowOpacity(fades ? 0 : 1);
    FloatingWindowStack::shared().orderFront(this);
    if (fades) {
        fade_->setDuration(options_.timing.fadeInMs);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        fade_->start();
    }
    connect(timer_, &QTimer::timeout, this, &CountdownWindow::tick);
    timer_->start(options_.timing.tickMs);
    escapeMonitors_->install();
}

void CountdownWindow::tick()
{
    // From 3 the plate shows 3, 2, 1 and the third tick finishes, so 0 is not shown.
    --remaining_;
    if (remaining_ <= 0) {
        finish();
        return;
    }
    plate_->setDigit(remaining_, true);
}

void CountdownWindow::finish()
{
    if (std::exchange(didEnd_, true)) {
        return;
    }
    teardown();
    // current() no longer returns this window from here on, although the object lives until the
    // delayed callback has run.
    hideAndForget();
    // The capture that follows must never see the plate.
    QTimer::singleShot(options_.timing.finishDelayMs, this, [this] {
        if (onFinish_) {
            onFinish_();
        }
        deleteLater();
    });
}

void CountdownWindow::cancel()
{
    if (std::exchange(didEnd_, true)) {
        return;
    }
    teardown();
    const auto done = [this] {
        hideAndForget();
        if (onCancel_) {
            onCancel_();
        }
        deleteLater();
    };
    if (!FloatingWindowStack::shared().isTranslucent(this)) {
        done();
        return;
    }
    fade_->stop();
    fade_->setDuration(options_.timing.fadeOutMs);
    // Escape may arrive during the fade-in, so the fade-out begins at the opacity reached.
    fade_->setStartValue(windowOpacity());
    fade_->setEndValue(0.0);
    // Connected only here, after the fade-in was stopped, so the end of a fade-in cannot run done.
    connect(fade_, &QPropertyAnimation::finished, this, done);
    fade_->start();
}

void CountdownWindow::cancelImmediately()
{
    if (std::exchange(didEnd_, true)) {
        return;
    }
    teardown();
    fade_->stop();
    hideAndForget();
    if (onCancel_) {
        onCancel_();
    }
    deleteLater();
}

void CountdownWindow::teardown()
{
    timer_->stop();
    escapeMonitors_->remove();
}

void CountdownWindow::hideAndForget()
{
    FloatingWindowStack::shared().orderOut(this);
    // A countdown still fading out after cancel may already have been replaced; it must not clear
    // the pointer to its successor.
    if (current_ == this) {
        current_ = nullptr;
    }
}
