/*
 * Checks zooming of an image pin by wheel, pinch, direct call and reset, looking at the scale and
 * the window's frame together. Frames are y-up, so a fixed top-left corner means that y + height
 * stays the same while y moves. Zooms with an anchor keep the point under the pointer in place;
 * those without one keep the top-left corner. Tests that change the frame by hand first let go of
 * any running animation or start from the fresh window.
 */
#include "Pins/PinContentView.h"
#include "Pins/PinLauncher.h"
#include "Pins/PinTestFixture.h"
#include "Pins/PinToolbarView.h"
#include "Pins/PinToolbarZoomButton.h"
#include "UI/YUpGeometry.h"

#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QWheelEvent>

#include <cmath>

namespace {

QImage pixels(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

} // namespace

class PinZoomTest : public PinTest {
protected:
    void SetUp() override
    {
        PinTest::SetUp();
        // One pixel per point, 400 x 300 at (100, 100): the expected numbers in the tests are
        // worked out from this frame. The base SetUp must have run, so that the pin opens against
        // the fakes.
        window = PinLauncher::makeWindow(
            PointImage::fromPixels(pixels(400, 300)), QSizeF(400, 300), QPointF(100, 100), std::nullopt, false);
        view = qobject_cast<PinContentView*>(window->contentView());
    }

    // A wheel event at a y-up point of the view.
    void wheel(QPointF viewPoint, QPoint angleDelta, QPoint pixelDelta = {}, QWidget* target = nullptr)
    {
        // The position is always in the view's coordinates, even when target is another widget; it
        // is not mapped to that widget.
        const QPointF local = YUpGeometry::viewToWidget(viewPoint, view->height());
        QWheelEvent event(local, view->mapToGlobal(local), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target ? target : view, &event);
    }

    void pinch(Qt::NativeGestureType type, double value, QPointF viewPoint)
    {
        const QPointF local = YUpGeometry::viewToWidget(viewPoint, view->height());
        // The 2 is the number of fingers. The value is the change in scale since the previous
        // event, not a total.
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, local, view->mapToGlobal(local),
            view->mapToGlobal(local), value, QPointF());
        QCoreApplication::sendEvent(view, &event);
    }

    PinWindow* window = nullptr;
    PinContentView* view = nullptr;
};

TEST_F(PinZoomTest, AWheelNotchZoomsAroundThePointerAndEndsAfterATenthOfASecond)
{
    wheel(QPointF(100, 150), QPoint(0, 120));
    // An angle of 120 counts as 10 units, each a factor of 1.002, so one notch gives about 1.0202.
    const double notch = std::pow(1.002, 10);
    EXPECT_NEAR(view->zoomScale(), notch, 1e-12);
    EXPECT_TRUE(view->isZoomingInteractively());
    // The point under the pointer (unit 0.25, 0.5) stays where it was.
    const QRectF frame = window->frameInScreen();
    // The pointer is at 100 + 100 = 200 and 100 + 150 = 250 on screen. The width grows to about
    // 408.07, of which a quarter lies left of it, so x becomes about 97.98.
    EXPECT_NEAR(frame.x() + frame.width() * 0.25, 200, 1e-6);
    EXPECT_NEAR(frame.y() + frame.height() * 0.5, 250, 1e-6);
    EXPECT_NEAR(frame.width(), 400 * notch, 1e-6);
    EXPECT_TRUE(view->isToolbarVisible());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !view->isZoomingInteractively(); }));

    // Precise deltas count as they are.
    wheel(QPointF(10, 10), QPoint(0, -360), QPoint(0, -3));
    // The pixel delta of -3 wins over the angle, which alone would have meant -30 units. The
    // factor multiplies the scale already reached.
    EXPECT_NEAR(view->zoomScale(), notch * std::pow(1.002, -3), 1e-12);
}

TEST_F(PinZoomTest, ZoomFromThePointerOrFromTheToolbarAndItsLimits)
{
    view->applyZoom(1.2, QPointF(0.25, 0.5));
    // The anchor is at (200, 250) on screen: 200 - 0.25 x 480 = 80 and 250 - 0.5 x 360 = 70.
    EXPECT_EQ(window->frameInScreen(), QRectF(80, 70, 480, 360));
    view->applyZoom(1, std::nullopt);
    view->finishWindowAnimationImmediately();
    // Going back to 1 does not undo the shift of the first zoom, so the frame is set by hand
    // before the next case.
    window->setFrameInScreen(QRectF(100, 100, 400, 300));
    view->applyZoom(1.2, std::nullopt);
    // Without an anchor the top edge stays at 400, so y = 400 - 360 = 40.
    EXPECT_EQ(window->frameInScreen(), QRectF(100, 40, 480, 360));

    view->applyZoom(100, std::nullopt);
    EXPECT_EQ(view->zoomScale(), 5.0);
    const QRectF atMost = window->frameInScreen();
    wheel(QPointF(10, 10), QPoint(0, 120));
    EXPECT_EQ(view->zoomScale(), 5.0);
    // At the limit a further notch must not move the window either, or it would creep along with
    // each scroll.
    EXPECT_EQ(window->frameInScreen(), atMost);
    view->applyZoom(0.01, std::nullopt);
    EXPECT_EQ(view->zoomScale(), 0.25);
    EXPECT_EQ(window->frameInScreen().size(), QSizeF(100, 75));

    // Changes of a thousandth or less are dropped.
    view->applyZoom(0.2509, std::nullopt);
    // 0.2509 is only 0.0009 away from the current scale.
    EXPECT_EQ(view->zoomScale(), 0.25);
}

TEST_F(PinZoomTest, APinchNeverGoesBelowATenthPerEvent)
{
    view->applyZoom(2, std::nullopt);
    pinch(Qt::BeginNativeGesture, 0, QPointF(10, 10));
    // 1 - 0.95 = 0.05 is raised to a factor of 0.1 before it is applied.
    pinch(Qt::ZoomNativeGesture, -0.95, QPointF(10, 10));
    EXPECT_NEAR(view->zoomScale(), 0.25, 1e-12); // 2 x 0.1 = 0.2, clamped
    EXPECT_TRUE(view->isZoomingInteractively());
    // The end of the gesture ends the interaction at once, with no delay as after a wheel notch.
    pinch(Qt::EndNativeGesture, 0, QPointF(10, 10));
    EXPECT_FALSE(view->isZoomingInteractively());

    view->applyZoom(4, std::nullopt);
    pinch(Qt::ZoomNativeGesture, -0.95, QPointF(10, 10));
    // 4 x 0.1 = 0.4 is above the lower limit, so the floor per event shows by itself: with 0.05
    // the result would be 0.2, clamped to 0.25.
    EXPECT_NEAR(view->zoomScale(), 0.4, 1e-12);
}

TEST_F(PinZoomTest, ResetAnimatesBackInsideTheVisibleFrame)
{
    const QRectF visible = YUpGeometry::visibleFrame(QGuiApplication::primaryScreen());
    // 300 of the 400 points hang over the right edge, so the reset has to move the window as well
    // as shrink it.
    window->setFrameInScreen(QRectF(visible.x() + visible.width() - 100, 100, 400, 300));
    view->applyZoom(1.256, std::nullopt);
    EXPECT_EQ(view->toolbar()->zoomLabel()->text(), QStringLiteral("126%"));
    const QRectF zoomed = window->frameInScreen();

    view->resetZoomTo100Percent();
    // Scale and label jump to 100 % at once; only the frame is animated.
    EXPECT_EQ(view->zoomScale(), 1.0);
    EXPECT_EQ(view->toolbar()->zoomLabel()->text(), QStringLiteral("100%"));
    EXPECT_TRUE(view->isWindowAnimating());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !view->isWindowAnimating(); }));
    // x is pulled left until the right edge fits, while the top edge stays where the zoomed window
    // had it.
    const QRectF target(visible.x() + visible.width() - 400, zoomed.y() + zoomed.height() - 300, 400, 300);
    EXPECT_EQ(window->frameInScreen(), target);

    // At 100 % with nothing running it does nothing.
    view->resetZoomTo100Percent();
    EXPECT_FALSE(view->isWindowAnimating());
}

TEST_F(PinZoomTest, ResetJumpsWhenMotionIsReducedAndAZoomCompletesARunningReset)
{
    view->applyZoom(2, std::nullopt);
    view->reducesMotion = [] { return true; };
    view->resetZoomTo100Percent();
    EXPECT_FALSE(view->isWindowAnimating());
    EXPECT_EQ(window->frameInScreen().size(), QSizeF(400, 300));

    view->reducesMotion = [] { return false; };
    view->applyZoom(2, std::nullopt);
    view->resetZoomTo100Percent();
    ASSERT_TRUE(view->isWindowAnimating());
    // A scroll during the reset first puts the window at the reset's target.
    wheel(QPointF(0, 0), QPoint(0, 120));
    EXPECT_FALSE(view->isWindowAnimating());
    EXPECT_NEAR(view->zoomScale(), std::pow(1.002, 10), 1e-12);
    // About 408.07, one notch from the full reset size. A zoom that started from a half-way frame
    // would end elsewhere.
    EXPECT_NEAR(window->frameInScreen().width(), 400 * std::pow(1.002, 10), 1e-6);
}

TEST_F(PinZoomTest, TheToolbarZoomsWithoutFocusKeepingTheTopLeftCorner)
{
    const QRectF before = window->frameInScreen();
    wheel(QPointF(20, 280), QPoint(0, 120), QPoint(), view->toolbar());
    const QRectF after = window->frameInScreen();
    // Zooming around the pointer at x 20 would have shifted the left edge by about 0.4, so an
    // equal x shows that the pointer is ignored here.
    EXPECT_EQ(after.x(), before.x());
    EXPECT_NEAR(after.y() + after.height(), before.y() + before.height(), 1e-6);
    EXPECT_GT(after.width(), before.width());
}
