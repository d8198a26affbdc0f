/*
 * Answers capture calls from values the test has set, all guarded by one mutex. Listing, display
 * and window captures first pass through enter(), which counts the call, holds it at its gate and
 * throws any failure set; the other queries answer at once and are not counted. One condition
 * variable serves both held calls and waitForCalls().
 */
#include "Platform/Fakes/FakeCaptureBackend.h"

#include "Platform/ScreenCaptureError.h"

#include <chrono>

FakeCaptureBackend::~FakeCaptureBackend()
{
    std::lock_guard lock(mutex_);
    destroying_ = true;
    closedGates_.clear();
    cv_.notify_all();
}

void FakeCaptureBackend::setContent(const ShareableContent& content)
{
    std::lock_guard lock(mutex_);
    content_ = content;
}

void FakeCaptureBackend::setDisplayColor(quint32 displayID, const QColor& color, double scale)
{
    std::lock_guard lock(mutex_);
    displayColors_[displayID] = { color, scale };
}

void FakeCaptureBackend::setWindowImage(quint32 windowID, const WindowCaptureResult& result)
{
    std::lock_guard lock(mutex_);
    windowImages_[windowID] = result;
}

void FakeCaptureBackend::setWindowList(const WindowListResult& list)
{
    std::lock_guard lock(mutex_);
    windowList_ = list;
}

void FakeCaptureBackend::setFocusOwner(std::optional<FocusOwner> owner)
{
    std::lock_guard lock(mutex_);
    focusOwner_ = owner;
}

void FakeCaptureBackend::setPointerLocation(std::optional<QPointF> location)
{
    std::lock_guard lock(mutex_);
    pointerLocation_ = location;
}

void FakeCaptureBackend::setProcessIdentifier(qint64 pid)
{
    std::lock_guard lock(mutex_);
    pid_ = pid;
}

void FakeCaptureBackend::setFailure(Call call, const QString& message)
{
    std::lock_guard lock(mutex_);
    // An empty message turns the failure off again, since enter() tests for empty.
    failures_[call] = message;
}

void FakeCaptureBackend::closeGate(Call call)
{
    std::lock_guard lock(mutex_);
    closedGates_[call] = true;
}

void FakeCaptureBackend::openGate(Call call)
{
    std::lock_guard lock(mutex_);
    closedGates_[call] = false;
    // All are woken, since calls of other kinds and waitForCalls() wait on the same variable.
    cv_.notify_all();
}

bool FakeCaptureBackend::waitForCalls(Call call, int count, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // Calls held at a gate count as well; the result is false if the time runs out first.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return calls_[call] >= count; });
}

int FakeCaptureBackend::callCount(Call call) const
{
    std::lock_guard lock(mutex_);
    auto it = calls_.find(call);
    return it == calls_.end() ? 0 : it->second;
}

std::vector<DisplayCaptureRequest> FakeCaptureBackend::displayRequests() const
{
    std::lock_guard lock(mutex_);
    return displayRequests_;
}

void FakeCaptureBackend::enter(Call call)
{
    std::unique_lock lock(mutex_);
    // Counted and announced before the gate, so a test can close the gate, wait for one call to
    // arrive and then act while it is held.
    ++calls_[call];
    cv_.notify_all();
    cv_.wait(lock, [&] { return destroying_ || !closedGates_[call]; });
    // Looked up after the wait, so a failure set while the call is held still takes effect.
    if (!failures_[call].isEmpty()) {
        throw ScreenCaptureError(failures_[call]);
    }
}

ShareableContent FakeCaptureBackend::shareableContent(const ContentListingOptions&)
{
    // Must return before the lock below: it locks the same mutex, which is not recursive.
    enter(Call::listing);
    std::lock_guard lock(mutex_);
    return content_;
}

QImage FakeCaptureBackend::captureDisplay(const DisplayCaptureRequest& request)
{
    enter(Call::displayCapture);
    std::lock_guard lock(mutex_);
    // Logged once past enter(), so a request for an unknown display is recorded but one stopped by
    // setFailure() is not.
    displayRequests_.push_back(request);
    auto it = displayColors_.find(request.displayID);
    // A size of 0 x 1080 counts as empty and fails like an unknown display.
    if (it == displayColors_.end() || request.outputPixelSize.isEmpty()) {
        throw ScreenCaptureError(QStringLiteral("no such display"));
    }
    QImage image(request.outputPixelSize, QImage::Format_RGB32);
    image.fill(it->second.first);
    return image;
}

WindowCaptureResult FakeCaptureBackend::captureWindow(quint32 windowID)
{
    enter(Call::windowCapture);
    std::lock_guard lock(mutex_);
    auto it = windowImages_.find(windowID);
    if (it == windowImages_.end()) {
        throw ScreenCaptureError(QStringLiteral("window has no image"));
    }
    return it->second;
}

WindowListResult FakeCaptureBackend::onScreenWindowList()
{
    std::lock_guard lock(mutex_);
    return windowList_;
}

std::optional<FocusOwner> FakeCaptureBackend::focusOwner()
{
    std::lock_guard lock(mutex_);
    return focusOwner_;
}

std::optional<QPointF> FakeCaptureBackend::pointerLocation()
{
    std::lock_guard lock(mutex_);
    return pointerLocation_;
}

qint64 FakeCaptureBackend::currentProcessIdentifier() const
{
    std::lock_guard lock(mutex_);
    return pid_;
}
