/*
 * Checks how the picture of a picked window is prepared from a display snapshot and a capture of
 * the window itself. A loader fetches the capture inside a cancellable task, compose() borrows its
 * alpha for the snapshot crop or falls back to plain rounded corners, and WindowCapturePreparation
 * joins the two and tells its observers. A load that fails, times out or is cancelled yields no
 * image instead of an error. Most loaders here are lambdas that block, throw or count calls; the
 * last test uses the real one on a fake backend.
 */
#include "Capture/Screen/WindowCapturePreparation.h"
#include "Capture/Screen/WindowCaptureSource.h"
#include "Platform/Fakes/FakeCaptureBackend.h"

#include "support/TestSupport.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using Debounce = WindowCapturePreparation::Debounce;
using CaptureTask = WindowCapturePreparation::CaptureTask;

// Makes a one-colour image with one pixel per point. The alpha comes from the colour, so passing
// Qt::transparent gives a fully transparent image, which one compose case relies on.
PointImage opaque(QSizeF points, QColor color = Qt::red)
{
    QImage image(points.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return PointImage(image, points);
}

// A window image whose only transparent pixels are its rounded corners.
PointImage roundedWindow(QSizeF points)
{
    QImage image(points.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the pixels outside the rounded path must be cleared
    // for the corners to be transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(), points), 10, 10);
    painter.fillPath(path, Qt::blue);
    return PointImage(image, points);
}

// Stands in for a capture whose loader returns at once; passing nullopt plays the part of a failed
// capture.
CaptureTask finishedTask(std::optional<PointImage> image)
{
    return CaptureTask::start([image](const CancellationToken&) { return image; });
}

TEST(WindowCapturePreparationCapture, CancelledDebounceNeverCallsTheLoader)
{
    std::atomic<int> calls { 0 };
    WindowImageLoader loader = [&](quint32, const QSizeF&, const CancellationToken&) {
        ++calls;
        return std::optional<PointImage>(opaque(QSizeF(10, 10)));
    };
    auto task = WindowCapturePreparation::capture(1, QSizeF(10, 10), 2.0, loader, Debounce::on);
    // Cancelling right after the start lands inside the debounce delay, before the loader is due.
    // The same loader with the debounce off is then called once, which shows that the zero count
    // came from the cancel.
    task.cancel();
    EXPECT_FALSE(task.value().has_value());
    EXPECT_EQ(calls.load(), 0);

    auto direct = WindowCapturePreparation::capture(1, QSizeF(10, 10), 2.0, loader, Debounce::off);
    EXPECT_TRUE(direct.value().has_value());
    EXPECT_EQ(calls.load(), 1);
}

TEST(WindowCapturePreparationCapture, FailuresAndTimeOutsBecomeNothing)
{
    // Shared: the abandoned loader still runs after the test has returned.
    const auto release = std::make_shared<std::atomic<bool>>(false);
    // This loader ignores its token, so only the time limit can end the wait for a value.
    WindowImageLoader stuck = [release](quint32, const QSizeF&, const CancellationToken&) -> std::optional<PointImage> {
        while (!*release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return opaque(QSizeF(10, 10));
    };
    // The return type is spelled out because the body only throws; it would otherwise be deduced
    // as void and not fit WindowImageLoader.
    WindowImageLoader failing = [](quint32, const QSizeF&, const CancellationToken&) -> std::optional<PointImage> {
        throw std::runtime_error("no window");
    };
    // The limit of 0.05 runs out while the loader is still blocked. The failing loader gets a
    // generous 2.0, so its empty result comes from the exception and not from the limit.
    EXPECT_FALSE(WindowCapturePreparation::capture(1, QSizeF(10, 10), 0.05, stuck, Debounce::off).value());
    EXPECT_FALSE(WindowCapturePreparation::capture(1, QSizeF(10, 10), 2.0, failing, Debounce::off).value());
    *release = true;
}

TEST(WindowCapturePreparationCompose, BorrowsAlphaOnlyFromAFittingCapture)
{
    const QRectF display(0, 0, 1440, 900);
    const QRectF window(100, 100, 400, 300);
    const PointImage crop = opaque(QSizeF(400, 300), Qt::green);
    struct Case {
        const char* name;
        std::optional<PointImage> direct;
        QRectF captureRect;
        bool borrowed;
    };
    // The crop is 400 points wide: a capture of 401 still fits, one of 402 does not. A fitting
    // size is not enough, since a fully transparent capture or a window rectangle equal to the
    // display also leads to the fallback.
    const Case cases[] = {
        { "same size", roundedWindow(QSizeF(400, 300)), window, true },
        { "one point wider", roundedWindow(QSizeF(401, 300)), window, true },
        { "two points wider", roundedWindow(QSizeF(402, 300)), window, false },
        { "no capture", std::nullopt, window, false },
        { "transparent capture", opaque(QSizeF(400, 300), Qt::transparent), window, false },
        { "window fills its display", roundedWindow(QSizeF(400, 300)), QRectF(0, 0, 1440, 900), false },
    };
    for (const auto& c : cases) {
        const PointImage result = WindowCapturePreparation::compose(crop, c.direct, c.captureRect, display);
        // The result keeps the crop's size even when the borrowed capture is one point wider.
        ASSERT_EQ(result.pixels.size(), QSize(400, 300)) << c.name;
        // The picture is always the snapshot's.
        EXPECT_EQ(result.pixels.pixelColor(200, 150), QColor(Qt::green)) << c.name;
        // Borrowed alpha cuts the capture's 10-point corners; the fallback
        // rounds with 16 points: a pixel inside 16 but outside 10 tells them apart.
        const int alphaAt3 = result.pixels.pixelColor(3, 3).alpha();
        // The centre of pixel (3, 3) is at 3.5. From a 10-point corner's centre it is 6.5 * 1.414
        // = 9.2 away, inside the arc and opaque; from a 16-point one it is 12.5 * 1.414 = 17.7
        // away, outside and clear.
        if (c.borrowed) {
            EXPECT_GT(alphaAt3, 200) << c.name;
        } else {
            EXPECT_LT(alphaAt3, 128) << c.name;
        }
        // The outermost pixel lies outside both arcs, so it is clear whichever way the corners
        // were cut.
        EXPECT_EQ(result.pixels.pixelColor(0, 0).alpha(), 0) << c.name;
    }
}

TEST(WindowCapturePreparationObject, CompletesOnceAndCallsObservers)
{
    // The task brings no capture, yet the preparation still completes and has an image, the one
    // made from the snapshot alone.
    WindowCapturePreparation preparation(
        opaque(QSizeF(400, 300)), QRectF(100, 100, 400, 300), QRectF(0, 0, 1440, 900), finishedTask(std::nullopt));
    int early = 0, removed = 0, late = 0;
    preparation.addObserver([&](const PointImage&) { ++early; });
    // The count for this observer stays 0 only if completion is not delivered between adding and
    // removing it, so the constructor must not complete on the spot.
    preparation.removeObserver(preparation.addObserver([&](const PointImage&) { ++removed; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return preparation.isComplete(); }));
    ASSERT_TRUE(preparation.image().has_value());
    EXPECT_EQ(early, 1);
    EXPECT_EQ(removed, 0);
    // After completion an observer is called from within addObserver() itself, which is why the
    // count is checked without a wait.
    preparation.addObserver([&](const PointImage&) { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(WindowCapturePreparationObject, ReleasingAPendingPreparationCancelsBothTasks)
{
    std::atomic<bool> loaderStarted { false };
    std::atomic<bool> loaderCancelled { false };
    WindowImageLoader loader = [&](quint32, const QSizeF&, const CancellationToken& token) {
        loaderStarted = true;
        // The loader leaves this loop only when its token is cancelled, so loaderCancelled proves
        // that the cancel reached the running loader.
        while (!token.isCancelled()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        loaderCancelled = true;
        return std::optional<PointImage>();
    };
    auto task = WindowCapturePreparation::capture(1, QSizeF(400, 300), 30.0, loader, Debounce::off);
    // The loader has to be running before the preparation is released; a cancel that came earlier
    // could keep it from starting, and loaderCancelled would never be set.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return loaderStarted.load(); }));
    int calls = 0;
    {
        // The inner scope destroys the preparation while its task is pending. The task handle kept
        // outside shares the cancel state and can be asked afterwards.
        WindowCapturePreparation preparation(
            opaque(QSizeF(400, 300)), QRectF(100, 100, 400, 300), QRectF(0, 0, 1440, 900), task);
        preparation.addObserver([&](const PointImage&) { ++calls; });
    }
    EXPECT_TRUE(task.isCancelled());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return loaderCancelled.load(); }));
    // The condition is never true, so this waits the full 100 ms and gives a stray observer call
    // time to show up.
    TestSupport::waitUntil([] { return false; }, 100);
    EXPECT_EQ(calls, 0);
}

TEST(WindowCaptureSourceLoader, UsesItsListingOrFetchesForANewWindow)
{
    auto backend = std::make_shared<FakeCaptureBackend>();
    ShareableContent content;
    content.displays = { { 1, QRectF(0, 0, 1440, 900), "a", true } };
    content.windows = { { 5, QRectF(0, 0, 400, 300), true } };
    backend->setContent(content);
    QImage pixels(400, 300, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::blue);
    backend->setWindowImage(5, { pixels, 1 });
    // Window 6 has an image from the start but is absent from the listing, so the listing alone
    // decides whether it can be loaded.
    backend->setWindowImage(6, { pixels, 1 });

    // The source is a temporary here, so the loader must itself keep alive whatever it needs for
    // later calls.
    auto loader = WindowCaptureSource::create(backend)->makeLoader();
    EXPECT_TRUE(loader(5, QSizeF(400, 300), CancellationToken()).has_value());
    EXPECT_EQ(backend->callCount(FakeCaptureBackend::Call::listing), 1);

    // Window 6 opened after the session started.
    content.windows.push_back({ 6, QRectF(0, 0, 400, 300), true });
    backend->setContent(content);
    EXPECT_TRUE(loader(6, QSizeF(400, 300), CancellationToken()).has_value());
    EXPECT_EQ(backend->callCount(FakeCaptureBackend::Call::listing), 2);

    backend->setFailure(FakeCaptureBackend::Call::listing, "denied");
    // A new source is needed because the earlier loader already holds a listing. The loader lets
    // the exception out; turning it into an empty result is left to
    // WindowCapturePreparation::capture().
    auto failing = WindowCaptureSource::create(backend)->makeLoader();
    EXPECT_THROW(failing(5, QSizeF(400, 300), CancellationToken()), std::exception);
}

} // namespace
