#pragma once

#include "Capture/Screen/CaptureScreen.h"
#include "Platform/CancellationToken.h"
#include "Platform/ScreenCaptureBackend.h"
#include "Platform/ScreenCaptureError.h"
#include "Utilities/PointImage.h"

#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Every still image of the screen that is not an overlay snapshot: a
// rectangle of a display, a window by its identifier, the crop of a frozen
// snapshot, and the blank-window test. Stateless.
class ScreenCapturer {
public:
    ScreenCapturer() = delete;

    // What the captures run against: the backend, and the window numbers of
    // our own windows that every rectangle capture leaves out (the visible
    // toast). The provider is read on the main thread.
    struct Environment {
        std::shared_ptr<ScreenCaptureBackend> backend;
        std::function<std::vector<quint32>()> captureExcludedWindowNumbers;
        // The X server cannot leave windows out of a grab: this takes our own
        // floating windows off screen (and waits until the server has done
        // so) before a grab, on the main thread. What it returns brings them
        // back after the grab, on the main thread.
        std::function<std::function<void()>()> hideOwnWindows;
        // For an area grabbed again and again (a scrolling capture), whose
        // grabs must not wait on the main thread: keeps our floating windows
        // out of the area (global coordinates) until what it returns runs.
        // Both on the main thread.
        std::function<std::function<void()>(const QRectF&)> keepOwnWindowsOutOf;
    };

    // Why a synchronous capture gave no image.
    struct Failure {
        bool timedOut = false;
        // The backend's error, when it reported one.
        std::optional<ScreenCaptureError::Cause> cause;
    };

    // One listing reused across the frames of a scrolling capture.
    class ContentSession {
    public:
        ContentSession() = default;
        // Throws CancellationError once finished.
        std::optional<ShareableContent> cachedContent(const std::vector<quint32>& excluding);
        void store(const ShareableContent& content, const std::vector<quint32>& excluding);
        void finish();

    private:
        std::mutex lock_;
        std::optional<ShareableContent> content_;
        std::vector<quint32> excludedWindowNumbers_;
        bool isFinished_ = false;
    };

    // Synchronous rectangle capture: blocks the calling thread for at most the
    // time-out (seconds, when given); any failure is an absent image, and
    // described in failure when one is given.
    static std::optional<PointImage> capture(const Environment& environment, const QRectF& rect,
        const CaptureScreen& screen, const std::vector<quint32>& excludingWindowNumbers,
        const std::shared_ptr<ContentSession>& contentSession, std::optional<double> timeoutSeconds,
        Failure* failure = nullptr);

    // Synchronous window capture.
    static std::optional<PointImage> capture(const Environment& environment, quint32 windowID,
        std::optional<QSizeF> pointSize, std::optional<double> timeoutSeconds, Failure* failure = nullptr);

    // Window capture core: blocks until done; throws the backend's error or
    // CancellationError. Nothing when the window is not listed.
    static std::optional<PointImage> captureWindowAsync(ScreenCaptureBackend& backend, quint32 windowID,
        std::optional<QSizeF> pointSize, const std::optional<ShareableContent>& preparedContent,
        const CancellationToken& cancellation = CancellationToken());

    // Rectangle capture core, on the calling thread.
    static std::optional<PointImage> captureAsync(ScreenCaptureBackend& backend, const QRectF& rect,
        std::optional<quint32> requestedDisplayID, double screenScale,
        const std::vector<quint32>& excludingWindowNumbers, const std::shared_ptr<ContentSession>& contentSession,
        const CancellationToken& cancellation);

    static DisplayCaptureRequest makeDisplayCaptureConfiguration(
        const QRectF& rect, const QRectF& localRect, double scale);
    static PointImage windowImage(const QImage& image, double scale);
    static std::optional<PointImage> crop(
        const QImage& snapshot, const QRectF& captureRect, const CaptureScreen& screen);
    static bool isEffectivelyTransparent(const PointImage& image, quint8 alphaThreshold);
    static bool isEffectivelyTransparent(const QImage& image, quint8 alphaThreshold);

    static std::vector<quint32> effectiveExcludedWindowNumbers(
        const Environment& environment, const std::vector<quint32>& callerNumbers);
};
