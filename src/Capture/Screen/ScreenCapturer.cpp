/*
 * Takes still images of a rectangle or a window and works on images already taken. The synchronous
 * captures start a background task that runs the matching core, take our own windows off screen
 * around it, and turn time-outs and errors into an absent image plus an optional failure record.
 * The rectangle core gets its listing from a session when one is given, so repeated frames skip
 * the listing call. Finishing that session makes captures still using it stop with a cancellation.
 */
#include "Capture/Screen/ScreenCapturer.h"

#include "Platform/BackgroundTask.h"
#include "Platform/CancellationError.h"
#include "Platform/MainThread.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>

std::optional<ShareableContent> ScreenCapturer::ContentSession::cachedContent(const std::vector<quint32>& excluding)
{
    std::lock_guard guard(lock_);
    if (isFinished_) {
        throw CancellationError();
    }
    // The lists are compared element by element, order included: a listing stored for {3, 5} is
    // not found for {5, 3} and is fetched again.
    if (content_ && excludedWindowNumbers_ == excluding) {
        return content_;
    }
    return std::nullopt;
}

void ScreenCapturer::ContentSession::store(const ShareableContent& content, const std::vector<quint32>& excluding)
{
    std::lock_guard guard(lock_);
    // A listing may arrive after the session was finished; throwing here keeps it from being
    // stored again and ends that capture.
    if (isFinished_) {
        throw CancellationError();
    }
    content_ = content;
    excludedWindowNumbers_ = excluding;
}

void ScreenCapturer::ContentSession::finish()
{
    std::lock_guard guard(lock_);
    isFinished_ = true;
    content_.reset();
}

namespace {

// Waits for the task and turns each outcome into an image or nothing. The failure record is
// cleared first, so it describes this capture and not an earlier one.
std::optional<PointImage> waitForCapture(const BackgroundTask<std::optional<PointImage>>& task,
    std::optional<double> timeoutSeconds, ScreenCapturer::Failure* failure)
{
    ScreenCapturer::Failure ignored;
    ScreenCapturer::Failure& report = failure ? *failure : ignored;
    report = {};
    if (timeoutSeconds) {
        const double ms = std::floor(*timeoutSeconds * 1000.0);
        // 0.25 seconds becomes 250 ms, while zero and negative values become 1 ms. NaN is tested
        // separately because clamping would let it through, and converting it to an integer is
        // undefined. The upper bound does the same service for infinity.
        const long long limitMs = std::isnan(ms) ? 1 : static_cast<long long>(std::clamp(ms, 1.0, 1.0e12));
        if (!task.waitFor(std::chrono::milliseconds(limitMs))) {
            // A result that arrives later is dropped with the task.
            task.cancel();
            report.timedOut = true;
            return std::nullopt;
        }
    }
    try {
        return task.value();
    } catch (const ScreenCaptureError& error) {
        // Only a backend error leaves a cause. After a cancellation or another exception both
        // fields of the record stay unset, so callers must go by the absent image.
        report.cause = error.cause();
    } catch (...) {
    }
    return std::nullopt;
}

// Our own floating windows stay off screen while the task runs.
std::optional<PointImage> grabWithoutOwnWindows(const ScreenCapturer::Environment& environment,
    const std::function<BackgroundTask<std::optional<PointImage>>()>& start, std::optional<double> timeoutSeconds,
    ScreenCapturer::Failure* failure)
{
    std::function<void()> restore;
    if (environment.hideOwnWindows) {
        // Hiding has to be complete before the task exists, since the grab may begin as soon as it
        // starts. That is why this function receives a callable that starts the task, not a
        // running task.
        MainThread::runAndWait([&] { restore = environment.hideOwnWindows(); });
    }
    auto image = waitForCapture(start(), timeoutSeconds, failure);
    // The wait reports errors and time-outs by its return value, so the windows come back after a
    // failed grab too. Nothing is called when no hiding function was set or it returned an empty
    // one.
    if (restore) {
        MainThread::runAndWait(restore);
    }
    return image;
}

} // namespace

// Joins the caller's numbers with those of our own windows, dropping zeros and repeats. The first
// occurrence keeps its place: {7, 0, 9} joined with {9, 4} gives {7, 9, 4}. A stable order matters
// because the session compares whole lists.
std::vector<quint32> ScreenCapturer::effectiveExcludedWindowNumbers(
    const Environment& environment, const std::vector<quint32>& callerNumbers)
{
    std::vector<quint32> numbers = callerNumbers;
    if (environment.captureExcludedWindowNumbers) {
        const std::vector<quint32> own = MainThread::runAndWait(environment.captureExcludedWindowNumbers);
        numbers.insert(numbers.end(), own.begin(), own.end());
    }
    std::vector<quint32> result;
    std::set<quint32> seen;
    for (quint32 n : numbers) {
        if (n != 0 && seen.insert(n).second) {
            result.push_back(n);
        }
    }
    return result;
}

std::optional<PointImage> ScreenCapturer::capture(const Environment& environment, const QRectF& rect,
    const CaptureScreen& screen, const std::vector<quint32>& excludingWindowNumbers,
    const std::shared_ptr<ContentSession>& contentSession, std::optional<double> timeoutSeconds, Failure* failure)
{
    if (failure) {
        *failure = {};
    }
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones.
    if (!(rect.width() > 0) || !(rect.height() > 0) || !environment.backend) {
        return std::nullopt;
    }
    const std::vector<quint32> excluded = effectiveExcludedWindowNumbers(environment, excludingWindowNumbers);
    const std::optional<quint32> display = screen.displayID;
    const double scale = screen.backingScaleFactor;
    // The task takes its own share of the backend and copies of the values, because after a
    // time-out it may still run when this call has returned.
    auto backend = environment.backend;
    const auto start = [&] {
        return BackgroundTask<std::optional<PointImage>>::start(
            [backend, rect, display, scale, excluded, contentSession](const CancellationToken& token) {
                return captureAsync(*backend, rect, display, scale, excluded, contentSession, token);
            });
    };
    return grabWithoutOwnWindows(environment, start, timeoutSeconds, failure);
}

std::optional<PointImage> ScreenCapturer::capture(const Environment& environment, quint32 windowID,
    std::optional<QSizeF> pointSize, std::optional<double> timeoutSeconds, Failure* failure)
{
    if (failure) {
        *failure = {};
    }
    if (!environment.backend) {
        return std::nullopt;
    }
    auto backend = environment.backend;
    const auto start = [&] {
        return BackgroundTask<std::optional<PointImage>>::start(
            [backend, windowID, pointSize](const CancellationToken& token) {
                return captureWindowAsync(*backend, windowID, pointSize, std::nullopt, token);
            });
    };
    return grabWithoutOwnWindows(environment, start, timeoutSeconds, failure);
}

std::optional<PointImage> ScreenCapturer::captureAsync(ScreenCaptureBackend& backend, const QRectF& rect,
    std::optional<quint32> requestedDisplayID, double screenScale, const std::vector<quint32>& excludingWindowNumbers,
    const std::shared_ptr<ContentSession>& contentSession, const CancellationToken& cancellation)
{
    std::optional<ShareableContent> content;
    if (contentSession) {
        content = contentSession->cachedContent(excludingWindowNumbers);
        if (content) {
            // A cancelled capture stops here even when the listing came from the session and no
            // backend call was needed.
            CancellationError::checkCancellation(cancellation);
        }
    }
    if (!content) {
        content = backend.shareableContent(ContentListingOptions {});
        CancellationError::checkCancellation(cancellation);
        if (contentSession) {
            contentSession->store(*content, excludingWindowNumbers);
            // Checked once more after storing, so a caller that gave up in the meantime causes no
            // grab.
            CancellationError::checkCancellation(cancellation);
        }
    }
    std::vector<quint32> excludedWindows;
    // Only numbers present in the listing reach the backend; a window that has closed since the
    // caller named it is skipped silently.
    for (const auto& window : content->windows) {
        if (std::find(excludingWindowNumbers.begin(), excludingWindowNumbers.end(), window.windowID)
            != excludingWindowNumbers.end()) {
            excludedWindows.push_back(window.windowID);
        }
    }
    // Without a requested display, or with one that is not listed, the first listed display is
    // used. Nothing is returned when there is none.
    const CaptureDisplay* display = requestedDisplayID ? content->display(*requestedDisplayID) : nullptr;
    if (!display) {
        if (content->displays.empty()) {
            return std::nullopt;
        }
        display = &content->displays.front();
    }
    const QRectF bounds = display->bounds;
    // The backend request is relative to the display: on a display starting at x 1920, a rectangle
    // at x 2000 becomes x 80.
    const QRectF localRect(rect.x() - bounds.x(), rect.y() - bounds.y(), rect.width(), rect.height());
    DisplayCaptureRequest request = makeDisplayCaptureConfiguration(rect, localRect, screenScale);
    request.displayID = display->displayID;
    request.excludedWindowIDs = excludedWindows;
    QImage image = backend.captureDisplay(request);
    // The image holds pixels, but its logical size stays that of the rectangle in points.
    return PointImage(std::move(image), rect.size());
}

DisplayCaptureRequest ScreenCapturer::makeDisplayCaptureConfiguration(
    const QRectF& rect, const QRectF& localRect, double scale)
{
    // Scales below 1 count as 1. Sizes are rounded up so that no partial pixel is lost: 100.5
    // points at scale 1.5 are 150.75 pixels and become 151. The outer limits keep each side at one
    // pixel or more.
    const double s = std::max(1.0, scale);
    DisplayCaptureRequest request;
    request.sourceRect = localRect;
    request.outputPixelSize
        = QSize(std::max(1, int(std::ceil(rect.width() * s))), std::max(1, int(std::ceil(rect.height() * s))));
    return request;
}

std::optional<PointImage> ScreenCapturer::captureWindowAsync(ScreenCaptureBackend& backend, quint32 windowID,
    std::optional<QSizeF>, const std::optional<ShareableContent>& preparedContent,
    const CancellationToken& cancellation)
{
    const ShareableContent content = preparedContent ? *preparedContent : backend.shareableContent({});
    CancellationError::checkCancellation(cancellation);
    // The window may have closed since its number was read, so it is looked up before the backend
    // is asked to grab it.
    if (!content.window(windowID)) {
        return std::nullopt;
    }
    const WindowCaptureResult result = backend.captureWindow(windowID);
    return windowImage(result.image, std::max(1.0, result.pointPixelScale));
}

PointImage ScreenCapturer::windowImage(const QImage& image, double scale)
{
    const double s = std::max(1.0, scale);
    const double width = image.width() >= 1 ? image.width() : 0;
    const double height = image.height() >= 1 ? image.height() : 0;
    // An image of 800 by 600 pixels at scale 2 is 400 by 300 points.
    return PointImage(image, QSizeF(width / s, height / s));
}

std::optional<PointImage> ScreenCapturer::crop(
    const QImage& snapshot, const QRectF& captureRect, const CaptureScreen& screen)
{
    if (!(captureRect.width() > 0) || !(captureRect.height() > 0) || !screen.displayID) {
        return std::nullopt;
    }
    const QRectF bounds = screen.displayBounds;
    if (!(bounds.width() > 0) || !(bounds.height() > 0) || snapshot.isNull()) {
        return std::nullopt;
    }
    // The factors come from the snapshot itself, not from the screen's stated scale: 3840 pixels
    // across 1920 points give 2, whatever the backing scale says.
    const double sx = snapshot.width() / bounds.width();
    const double sy = snapshot.height() / bounds.height();
    // With factor 2, a left edge at 10.3 points and a width of 20 span pixels 20.6 to 60.6.
    // Rounded outwards these are columns 20 to 60, 41 in all. The later minus one is needed
    // because the corner QRect takes is inclusive.
    const QRectF pixels((captureRect.x() - bounds.x()) * sx, (captureRect.y() - bounds.y()) * sy,
        captureRect.width() * sx, captureRect.height() * sy);
    // Made integral outwards and clipped to the image, as the image crop does.
    const QRect integral(QPoint(int(std::floor(pixels.left())), int(std::floor(pixels.top()))),
        QPoint(int(std::ceil(pixels.right())) - 1, int(std::ceil(pixels.bottom())) - 1));
    const QRect clipped = integral.intersected(snapshot.rect());
    if (clipped.isEmpty()) {
        return std::nullopt;
    }
    // The whole snapshot is shared, not copied: tens of megabytes on a 5K display.
    return PointImage(clipped == snapshot.rect() ? snapshot : snapshot.copy(clipped), captureRect.size());
}

bool ScreenCapturer::isEffectivelyTransparent(const PointImage& image, quint8 alphaThreshold)
{
    return isEffectivelyTransparent(image.pixels, alphaThreshold);
}

// Draws the image into a small bitmap and looks for a pixel whose alpha exceeds the threshold, so
// the scan covers at most 32 by 32 pixels however large the window is.
bool ScreenCapturer::isEffectivelyTransparent(const QImage& image, quint8 alphaThreshold)
{
    // No bitmap, or no alpha channel: not transparent.
    if (image.isNull() || !image.hasAlphaChannel()) {
        return false;
    }
    const int width = image.width();
    const int height = image.height();
    // The longer side shrinks to 32 and smaller images keep their size: 1024 by 512 gives a factor
    // of 1/32 and a bitmap of 32 by 16.
    const double f = std::min(32.0 / std::max(width, height), 1.0);
    const int w = std::max(1, int(std::ceil(width * f)));
    const int h = std::max(1, int(std::ceil(height * f)));
    QImage small(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (small.isNull()) {
        return false;
    }
    // A new QImage has uninitialised pixels, and drawing blends over them, so they must be cleared
    // first.
    small.fill(Qt::transparent);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, w, h), image);
    }
    for (int y = 0; y < h; ++y) {
        const uchar* row = small.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Alpha is the fourth byte of each RGBA pixel. A value equal to the threshold still
            // counts as transparent.
            if (row[x * 4 + 3] > alphaThreshold) {
                return false;
            }
        }
    }
    return true;
}
