/*
 * Tests the still capture of rectangles and windows against a fake backend, without a display
 * server. The fixture lists two displays of different colours and two windows; a test then sets
 * failures, closes gates to hold back answers, or fills in the environment's callbacks. It calls
 * ScreenCapturer::capture() and checks the image along with the calls and requests the fake has
 * counted. The last two tests cover the cropping of an existing picture and the transparency
 * check, which need no backend.
 */
#include "Capture/Screen/ScreenCapturer.h"
#include "Platform/Fakes/FakeCaptureBackend.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

using Call = FakeCaptureBackend::Call;

// The primary display at the origin and a second one to its left.
ShareableContent twoDisplays()
{
    // The left display has negative x coordinates, which shows whether a rectangle is converted to
    // its own display. Both windows lie on the primary.
    ShareableContent content;
    content.displays
        = { { 10, QRectF(0, 0, 1440, 900), "primary", true }, { 20, QRectF(-1920, 0, 1920, 1080), "left", false } };
    content.windows = { { 5, QRectF(10, 10, 100, 100), true }, { 7, QRectF(20, 20, 50, 50), true } };
    return content;
}

// A new fixture is made for each test, so call counts start at zero. The environment holds just
// the backend; tests that need excluded windows or hidden own windows set those callbacks
// themselves.
struct ScreenCapturerTest : ::testing::Test {
    std::shared_ptr<FakeCaptureBackend> backend = std::make_shared<FakeCaptureBackend>();
    ScreenCapturer::Environment environment { backend, {}, {}, {} };

    void SetUp() override
    {
        backend->setContent(twoDisplays());
        // The colour of a captured pixel tells which display it came from: red for 10, green for
        // 20.
        backend->setDisplayColor(10, Qt::red);
        backend->setDisplayColor(20, Qt::green);
    }
};

TEST_F(ScreenCapturerTest, RectangleCaptureSizesFollowTheScale)
{
    struct Case {
        QRectF rect;
        double scale;
        QSize pixels;
    };
    // A scale below 1 counts as 1, so 100 by 50 at 0.5 keeps its 100 by 50 pixels. A width of 0.2
    // still yields one pixel. The size in points stays that of the rectangle, unrounded.
    const Case cases[] = {
        { QRectF(0, 0, 100, 50), 2.0, QSize(200, 100) },
        { QRectF(0, 0, 100, 50), 0.5, QSize(100, 50) },
        { QRectF(0, 0, 0.2, 50), 1.0, QSize(1, 50) },
    };
    for (const auto& c : cases) {
        auto image = ScreenCapturer::capture(
            environment, c.rect, { 10u, QRectF(0, 0, 1440, 900), c.scale }, {}, nullptr, std::nullopt);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->pixels.size(), c.pixels);
        EXPECT_EQ(image->pointSize, c.rect.size());
    }
}

TEST_F(ScreenCapturerTest, EmptyRectangleStartsNothing)
{
    // A width of zero and a negative height both count as empty. They are turned away before the
    // backend is asked for its listing.
    EXPECT_FALSE(ScreenCapturer::capture(environment, QRectF(0, 0, 0, 10), { 10u, {}, 1 }, {}, nullptr, 1.0));
    EXPECT_FALSE(ScreenCapturer::capture(environment, QRectF(0, 0, 10, -1), { 10u, {}, 1 }, {}, nullptr, 1.0));
    EXPECT_EQ(backend->callCount(Call::listing), 0);
}

TEST_F(ScreenCapturerTest, RectangleLeftOfThePrimaryIsTakenAgainstItsDisplay)
{
    auto image = ScreenCapturer::capture(
        environment, QRectF(-1000, 100, 50, 40), { 20u, QRectF(-1920, 0, 1920, 1080), 1 }, {}, nullptr, 5.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels.pixelColor(0, 0), QColor(Qt::green));
    const auto requests = backend->displayRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].displayID, 20u);
    // The request is relative to the display's own corner: -1000 - (-1920) = 920 across, and 100 -
    // 0 = 100 down.
    EXPECT_EQ(requests[0].sourceRect, QRectF(920, 100, 50, 40));
}

TEST_F(ScreenCapturerTest, ScreenWithoutDisplayFallsBackToTheFirstListedDisplay)
{
    // With no display number the frame is empty too, so the choice rests on the listing alone.
    // Display 10 comes first there, hence red.
    auto image = ScreenCapturer::capture(environment, QRectF(10, 10, 5, 5), { std::nullopt, {}, 1 }, {}, nullptr, 5.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels.pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(ScreenCapturerTest, ToastIsExcludedAndCallerNumbersAreCleaned)
{
    // The caller's numbers come first, then the environment's. Zeros and repeats are dropped and
    // the first occurrence keeps its place, so 0, 5, 99, 5, 7 followed by 7, 0 becomes 5, 99, 7.
    // Number 99 survives here although no such window is listed.
    environment.captureExcludedWindowNumbers = [] { return std::vector<quint32> { 7, 0 }; };
    EXPECT_EQ(ScreenCapturer::effectiveExcludedWindowNumbers(environment, { 0, 5, 99, 5, 7 }),
        (std::vector<quint32> { 5, 99, 7 }));
    ASSERT_TRUE(ScreenCapturer::capture(environment, QRectF(0, 0, 10, 10), { 10u, {}, 1 }, {}, nullptr, 5.0));
    const auto requests = backend->displayRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Only the listed window is passed on.
    EXPECT_EQ(requests[0].excludedWindowIDs, (std::vector<quint32> { 7 }));
}

TEST_F(ScreenCapturerTest, OwnWindowsAreOffScreenForTheGrabOnly)
{
    // Each event notes how many grabs of the kind had started.
    std::vector<std::string> events;
    Call grab = Call::displayCapture;
    // Hiding returns the function that restores. The counts place both around the grab: "hide 0"
    // means that no grab had begun, "restore 1" that one had.
    environment.hideOwnWindows = [&] {
        events.push_back("hide " + std::to_string(backend->callCount(grab)));
        return [&] { events.push_back("restore " + std::to_string(backend->callCount(grab))); };
    };
    ASSERT_TRUE(ScreenCapturer::capture(environment, QRectF(0, 0, 10, 10), { 10u, {}, 1 }, {}, nullptr, 5.0));
    EXPECT_EQ(events, (std::vector<std::string> { "hide 0", "restore 1" }));
    // Also around a window grab, and when the grab fails.
    events.clear();
    // The callbacks read grab by reference, so this switches them to counting window grabs, which
    // are still at zero in this test. A refused grab counts as started, so the expected events are
    // the same.
    grab = Call::windowCapture;
    backend->setFailure(Call::windowCapture, QStringLiteral("refused"));
    EXPECT_FALSE(ScreenCapturer::capture(environment, 5u, std::nullopt, 5.0));
    EXPECT_EQ(events, (std::vector<std::string> { "hide 0", "restore 1" }));
}

TEST_F(ScreenCapturerTest, FailuresSayWhetherTheServerRefusedOrNeverAnswered)
{
    // The same object goes through all three captures, so the checks also show that each one
    // overwrites what the previous one reported.
    ScreenCapturer::Failure failure;
    backend->setFailure(Call::displayCapture, QStringLiteral("refused"));
    EXPECT_FALSE(
        ScreenCapturer::capture(environment, QRectF(0, 0, 10, 10), { 10u, {}, 1 }, {}, nullptr, 5.0, &failure));
    EXPECT_FALSE(failure.timedOut);
    EXPECT_EQ(failure.cause, ScreenCaptureError::Cause::refused);
    backend->setFailure(Call::displayCapture, QString());

    // A closed gate keeps the answer back, so the wait of 0.05 seconds runs out. No cause is
    // given, as the server has said nothing.
    backend->closeGate(Call::windowCapture);
    EXPECT_FALSE(ScreenCapturer::capture(environment, 5u, std::nullopt, 0.05, &failure));
    EXPECT_TRUE(failure.timedOut);
    EXPECT_FALSE(failure.cause);
    backend->openGate(Call::windowCapture);

    // A window that is not listed: nothing, without an error.
    EXPECT_FALSE(ScreenCapturer::capture(environment, 99u, std::nullopt, 5.0, &failure));
    EXPECT_FALSE(failure.timedOut);
    EXPECT_FALSE(failure.cause);
}

TEST_F(ScreenCapturerTest, ServerThatNeverAnswersEndsInTheTimeOut)
{
    // The time-out has to hold at either stage, whether the listing or the grab itself hangs.
    for (Call stuck : { Call::listing, Call::displayCapture }) {
        backend->closeGate(stuck);
        EXPECT_FALSE(ScreenCapturer::capture(environment, QRectF(0, 0, 10, 10), { 10u, {}, 1 }, {}, nullptr, 0.05));
        // Zero waits one millisecond, not forever.
        EXPECT_FALSE(ScreenCapturer::capture(environment, QRectF(0, 0, 10, 10), { 10u, {}, 1 }, {}, nullptr, 0.0));
        EXPECT_FALSE(ScreenCapturer::capture(environment, 5u, std::nullopt, 0.05));
        // Reopened so that the next round is held up by its own gate alone.
        backend->openGate(stuck);
    }
}

TEST_F(ScreenCapturerTest, ContentSessionReusesItsListingUntilFinished)
{
    // The session caches the listing together with the exclusion list it was made for. Three
    // frames with the same list share one listing, as a series of captures would.
    auto session = std::make_shared<ScreenCapturer::ContentSession>();
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(ScreenCapturer::capture(environment, QRectF(0, 0, 10, 10), { 10u, {}, 1 }, { 5 }, session, 5.0));
    }
    EXPECT_EQ(backend->callCount(Call::listing), 1);
    // Another exclusion list refetches.
    ASSERT_TRUE(ScreenCapturer::capture(environment, QRectF(0, 0, 10, 10), { 10u, {}, 1 }, { 7 }, session, 5.0));
    EXPECT_EQ(backend->callCount(Call::listing), 2);

    // The last capture repeats the exclusion list that is already cached, so its refusal comes
    // from the finished session. The count stays at 2, so it does not fetch a new listing either.
    session->finish();
    EXPECT_FALSE(ScreenCapturer::capture(environment, QRectF(0, 0, 10, 10), { 10u, {}, 1 }, { 7 }, session, 5.0));
    EXPECT_EQ(backend->callCount(Call::listing), 2);
}

TEST_F(ScreenCapturerTest, WindowCaptureKeepsTheWindowsScale)
{
    QImage pixels(800, 600, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::blue);
    backend->setWindowImage(5, { pixels, 2.0 });
    // The size passed in does not decide the result. The image keeps its 800 by 600 pixels, and
    // its own scale of 2 makes that 400 by 300 points.
    auto image = ScreenCapturer::capture(environment, 5u, QSizeF(10, 10), 5.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels.size(), QSize(800, 600));
    EXPECT_EQ(image->pointSize, QSizeF(400, 300));
    // A window no longer listed is nothing, not an error.
    EXPECT_FALSE(ScreenCapturer::capture(environment, 99u, std::nullopt, 5.0));
    // The unlisted window was dropped after the listing, without a grab being tried for it.
    EXPECT_EQ(backend->callCount(Call::windowCapture), 1);
}

TEST(ScreenCapturerCrop, TakesTheScaledPixelsOfTheRectangle)
{
    QImage snapshot(2880, 1800, QImage::Format_RGB32);
    snapshot.fill(Qt::white);
    {
        QPainter painter(&snapshot);
        // At scale 2 the rectangle (100, 100, 200, 100) in points covers these pixels exactly. The
        // white around them would show at a corner if the crop were off by one.
        painter.fillRect(QRect(200, 200, 400, 200), Qt::red);
    }
    const CaptureScreen screen { 1u, QRectF(0, 0, 1440, 900), 2 };
    auto image = ScreenCapturer::crop(snapshot, QRectF(100, 100, 200, 100), screen);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pointSize, QSizeF(200, 100));
    ASSERT_EQ(image->pixels.size(), QSize(400, 200));
    EXPECT_EQ(image->pixels.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(image->pixels.pixelColor(399, 199), QColor(Qt::red));

    // Outside the display, empty, or without a display number: each gives no image. Unlike a
    // capture, a crop does not fall back to another display.
    EXPECT_FALSE(ScreenCapturer::crop(snapshot, QRectF(2000, 2000, 10, 10), screen));
    EXPECT_FALSE(ScreenCapturer::crop(snapshot, QRectF(0, 0, 0, 10), screen));
    EXPECT_FALSE(ScreenCapturer::crop(snapshot, QRectF(0, 0, 10, 10), { std::nullopt, QRectF(0, 0, 1440, 900), 2 }));
}

TEST(ScreenCapturerTransparency, AlphaThreshold)
{
    auto filled = [](QSize size, int alpha, QImage::Format format = QImage::Format_ARGB32) {
        QImage image(size, format);
        image.fill(QColor(0, 0, 0, alpha));
        return image;
    };
    // One pixel of alpha 4 among 256 of alpha 3 is enough to make the image count as visible.
    QImage onePixel = filled(QSize(16, 16), 3);
    onePixel.setPixelColor(5, 5, QColor(0, 0, 0, 4));
    struct Case {
        const char* name;
        QImage image;
        bool transparent;
    };
    // The threshold belongs to the transparent side: 3 passes at a limit of 3 and 4 does not. A
    // format without an alpha channel counts as opaque whatever alpha it was filled with.
    const Case cases[] = {
        { "no alpha channel", filled(QSize(16, 16), 0, QImage::Format_RGB32), false },
        { "fully transparent, large", filled(QSize(1000, 700), 0), true },
        { "highest alpha 3", filled(QSize(16, 16), 3), true },
        { "one pixel of alpha 4", onePixel, false },
        { "opaque", filled(QSize(40, 40), 255), false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenCapturer::isEffectivelyTransparent(c.image, 3), c.transparent) << c.name;
    }
}

} // namespace
