/*
 * Loads a window's own image in the background and uses it to give the frozen snapshot crop the
 * window's shape. capture() produces the load task; the constructor starts a second task that
 * waits for it, runs compose() and posts the result to complete(), which stores the image and
 * calls the observers. A failed load still leads to a result, because compose() then rounds the
 * corners of the snapshot instead. Only cancellation ends the composition without one.
 */
#include "Capture/Screen/WindowCapturePreparation.h"

#include "Capture/Screen/ScreenCapturer.h"
#include "Graphics/WindowEffects.h"
#include "Platform/AsyncDeadline.h"
#include "Platform/MainThread.h"

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

constexpr auto debounceDelay = std::chrono::milliseconds(80);
constexpr double fallbackCornerRadiusPoints = 16;

// Sleeps unless the token is cancelled first; false when cancelled.
bool sleepUnlessCancelled(const CancellationToken& token, std::chrono::milliseconds delay)
{
    // Shared ownership lets the handler keep its own hold on both objects, independent of this
    // stack frame.
    auto mutex = std::make_shared<std::mutex>();
    auto cv = std::make_shared<std::condition_variable>();
    CancellationHandlerScope wake(token, [mutex, cv] {
        // Taking the mutex before notifying closes the gap between the waiter's check and its
        // falling asleep, in which a wake-up would be lost.
        std::lock_guard guard(*mutex);
        cv->notify_all();
    });
    std::unique_lock lock(*mutex);
    // wait_for returns the final value of the predicate, true for cancelled, hence the negation. A
    // token cancelled beforehand returns without waiting.
    return !cv->wait_for(lock, delay, [&] { return token.isCancelled(); });
}

} // namespace

WindowCapturePreparation::CaptureTask WindowCapturePreparation::capture(
    quint32 windowID, const QSizeF& pointSize, double timeoutSeconds, WindowImageLoader loader, Debounce debounce)
{
    return CaptureTask::start([=](const CancellationToken& token) -> std::optional<PointImage> {
        if (debounce == Debounce::on && !sleepUnlessCancelled(token, debounceDelay)) {
            return std::nullopt;
        }
        // With debouncing off, this is the first look at the token.
        if (token.isCancelled()) {
            return std::nullopt;
        }
        try {
            return AsyncDeadline::run<std::optional<PointImage>>(
                timeoutSeconds,
                [loader, windowID, pointSize](
                    const CancellationToken& operationToken) { return loader(windowID, pointSize, operationToken); },
                token);
        } catch (...) {
            return std::nullopt;
        }
    });
}

PointImage WindowCapturePreparation::compose(const PointImage& snapshotImage,
    const std::optional<PointImage>& directImage, const QRectF& captureRect, const QRectF& displayBounds)
{
    // The direct image is used only if it matches the snapshot within one point per axis: for 800
    // x 600, 801 x 599 passes and 801.5 x 600 does not. The null test comes first because the
    // later ones read the image.
    if (directImage && !directImage->isNull()
        && std::abs(directImage->pointSize.width() - snapshotImage.pointSize.width()) <= 1
        && std::abs(directImage->pointSize.height() - snapshotImage.pointSize.height()) <= 1
        && !ScreenCapturer::isEffectivelyTransparent(*directImage, 3)
        && WindowEffects::shouldBorrowDirectWindowAlpha(captureRect, displayBounds)) {
        if (auto shaped = WindowEffects::applyingAlphaMask(*directImage, snapshotImage)) {
            return *shaped;
        }
    }
    // Also reached when the mask could not be applied, so the caller gets a picture either way.
    return WindowEffects::roundedCorners(snapshotImage, fallbackCornerRadiusPoints);
}

WindowCapturePreparation::WindowCapturePreparation(const PointImage& snapshotImage, const QRectF& captureRect,
    const QRectF& displayBounds, CaptureTask captureTask, QObject* parent)
    : QObject(parent)
    , captureTask_(captureTask)
{
    const MainThread::Delivery delivery(this);
    // The worker uses copies and the static compose(); it touches `this` only in the closure it
    // posts, so members change in complete() and not on the background thread.
    task_ = BackgroundTask<bool>::start([=, this](const CancellationToken& token) {
        std::optional<PointImage> direct;
        try {
            direct = captureTask.value(token);
        } catch (...) {
        }
        // An absent image may come from a failed load, which should still be composed, or from
        // cancellation, which should not; only the token tells them apart.
        if (token.isCancelled()) {
            return false;
        }
        PointImage result = compose(snapshotImage, direct, captureRect, displayBounds);
        if (token.isCancelled()) {
            return false;
        }
        delivery.post([this, result] { complete(result); });
        return true;
    });
}

WindowCapturePreparation::~WindowCapturePreparation()
{
    // task_ is empty once complete() has run. The image load is a task of its own and gets its own
    // cancel.
    if (task_) {
        task_->cancel();
    }
    captureTask_.cancel();
}

void WindowCapturePreparation::complete(const PointImage& result)
{
    // Set before the observers run, so that one added from inside a callback is served at once
    // instead of waiting in the map for a completion that has already happened.
    image_ = result;
    isComplete_ = true;
    task_.reset();
    // Iterating over a local map keeps the loop valid when a callback adds or removes observers.
    // The order is that of the tokens, not of registration.
    std::map<QUuid, Observer> observers;
    observers.swap(observers_);
    for (auto& [token, observer] : observers) {
        observer(result);
    }
}

QUuid WindowCapturePreparation::addObserver(Observer observer)
{
    const QUuid token = QUuid::createUuid();
    if (image_) {
        // The callback runs before the caller has its token. That token is not stored, so removing
        // it later erases nothing.
        observer(*image_);
        return token;
    }
    observers_.emplace(token, std::move(observer));
    return token;
}

void WindowCapturePreparation::removeObserver(const QUuid& token)
{
    observers_.erase(token);
}
