#include "UI/FramePresentationWatch.h"

#include "UI/FloatingWindowStack.h"
#include "UI/X11/X11WindowHints.h"

#include <QScreen>

#include <cmath>
#include <utility>

namespace {

// How often the server's answer is looked for; it comes within a few
// milliseconds unless the machine is busy.
constexpr int pollIntervalMs = 1;

int refreshIntervalMs(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    return int(std::ceil(1000.0 / rate));
}

} // namespace

FramePresentationWatch::FramePresentationWatch(QObject* parent)
    : QObject(parent)
{
    step_.setSingleShot(true);
    step_.setTimerType(Qt::PreciseTimer);
}

FramePresentationWatch::~FramePresentationWatch()
{
    dropMarker();
}

void FramePresentationWatch::start(QWidget* window, From from, std::function<void()> onPresented)
{
    if (onPresented_ || !onPresented) {
        return;
    }
    window_ = window;
    onPresented_ = std::move(onPresented);
    if (from == From::now) {
        // A round trip: the server is quick to draw what was asked, while a
        // watch polled from the event loop would wait behind other windows'
        // paints. The callback may run before start() returns.
        X11WindowHints::syncWithServer();
        serverReached();
        return;
    }
    step_.disconnect(this);
    connect(&step_, &QTimer::timeout, this, &FramePresentationWatch::afterFlush);
    step_.start(0);
}

void FramePresentationWatch::cancel()
{
    step_.stop();
    dropMarker();
    onPresented_ = nullptr;
}

void FramePresentationWatch::afterFlush()
{
    marker_ = X11WindowHints::sendServerMarker();
    if (!marker_) {
        finish();
        return;
    }
    step_.disconnect(this);
    connect(&step_, &QTimer::timeout, this, &FramePresentationWatch::poll);
    poll();
}

void FramePresentationWatch::poll()
{
    if (!X11WindowHints::serverReachedMarker(*marker_)) {
        step_.start(pollIntervalMs);
        return;
    }
    marker_.reset();
    serverReached();
}

void FramePresentationWatch::serverReached()
{
    if (!onPresented_) {
        return;
    }
    const QWidget* top = window_ ? window_->window() : nullptr;
    if (top && FloatingWindowStack::shared().isTranslucent(top)) {
        // The compositing manager puts the frame on screen at its next refresh.
        step_.disconnect(this);
        connect(&step_, &QTimer::timeout, this, &FramePresentationWatch::finish);
        step_.start(refreshIntervalMs(top));
        return;
    }
    finish();
}

void FramePresentationWatch::finish()
{
    if (auto callback = std::exchange(onPresented_, nullptr)) {
        callback();
    }
}

void FramePresentationWatch::dropMarker()
{
    if (marker_) {
        X11WindowHints::dropServerMarker(*marker_);
        marker_.reset();
    }
}
