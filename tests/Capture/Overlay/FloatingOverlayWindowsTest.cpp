/*
 * Placement, sampling and formatting are checked as pure functions with fixed numbers, while the
 * chip, loupe, toast and tooltip are also shown as real windows. Screen positions have y growing
 * upwards and a window's origin is its bottom left corner, whereas image pixels count down from
 * the top. The window tests share one FloatingWindowStack, whose compositing probe decides between
 * a translucent and a masked surface and which can hide windows for a capture. State put into that
 * stack or into the defaults outlives a single window, so the tests have to undo it.
 */
#include "Capture/Overlay/ChipView.h"
#include "Capture/Overlay/CursorChipWindow.h"
#include "Capture/Overlay/MagnifierLensPanelSampler.h"
#include "Capture/Overlay/MagnifierLensPanelView.h"
#include "Capture/Overlay/MagnifierLensPanelWindow.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToastWindow.h"
#include "UI/ToolTipWindow.h"
#include "support/TestSupport.h"
#include "Utilities/Defaults.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Short and long texts hit the two width limits, and the height stays 32. With the pointer at
// (300, 400) the origin is 300 + 15 = 315 and 400 - 8 - 32 = 360, which leaves the chip's top edge
// 8 below the pointer.
TEST(CursorChip, WidthIsClampedBetween240And560AndTheChipSitsBelowRightOfThePointer)
{
    EXPECT_EQ(ChipView::fittingSize(QStringLiteral("Hi")), QSizeF(240, 32));
    EXPECT_EQ(ChipView::fittingSize(QString(400, QLatin1Char('W'))), QSizeF(560, 32));
    QPointF pointer(300, 400);
    // The chip asks this callback for the position again while it is shown, so changing the local
    // variable is enough to move the pointer. The variable is declared first and therefore
    // outlives the chip.
    CursorChipWindow chip(QStringLiteral("Recognise text"), [&] { return pointer; });
    chip.show();
    EXPECT_EQ(chip.screenOrigin(), QPointF(315, 360));
    EXPECT_TRUE(chip.isFollowingPointer());
    // Same text: nothing moves.
    pointer = QPointF(10, 500);
    chip.updateText(QStringLiteral("Recognise text"));
    // Read before the event loop runs again, so a move seen here could only come from updateText
    // itself.
    EXPECT_EQ(chip.screenOrigin(), QPointF(315, 360));
    // The chip follows the pointer until dismissed.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return chip.screenOrigin() == QPointF(25, 460); }));
    chip.dismiss();
    pointer = QPointF(100, 100);
    QCoreApplication::processEvents();
    // The condition is never true, which makes this a plain delay: a follow timer still running
    // after the dismissal would get time to move the chip to the new pointer.
    TestSupport::waitUntil([] { return false; }, 60);
    EXPECT_EQ(chip.screenOrigin(), QPointF(25, 460));
    EXPECT_FALSE(chip.isVisible());
    // A second dismissal of a hidden chip has to be harmless.
    chip.dismiss();
}

TEST(CursorChip, StaysOnThePointersDisplayNearItsRightAndBottomEdges)
{
    // A display right of the primary one, as with two monitors.
    const std::vector<QRectF> screens { QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1920, 1080) };
    const QSizeF size(400, 32);
    // The right edge that counts is that of the display under the pointer. From x 1700 the chip
    // would end at 1715 + 400 = 2115, past 1920, so it flips to 1700 - 15 - 400 = 1285 instead of
    // spilling onto the second display. From y 10 the origin would be 10 - 40 = -30 and is raised
    // to 0.
    const struct {
        QPointF pointer;
        QPointF origin;
    } cases[] = {
        { { 500, 500 }, { 515, 460 } },
        // Too close to the right edge: left of the pointer.
        { { 1700, 500 }, { 1285, 460 } },
        { { 3800, 500 }, { 3385, 460 } },
        // Ending exactly at the edge still fits.
        { { 1505, 500 }, { 1520, 460 } },
        // Near the bottom: it stays on the display.
        { { 500, 10 }, { 515, 0 } },
        { { 3839, 0 }, { 3424, 0 } },
    };
    for (const auto& [pointer, origin] : cases) {
        EXPECT_EQ(CursorChipWindow::origin(pointer, size, screens), origin) << pointer.x() << "," << pointer.y();
    }
}

TEST(MagnifierPlacement, FlipsLeftAndAboveNearTheDisplaysEdges)
{
    const std::vector<QRectF> screens { QRectF(0, 0, 1920, 1080) };
    const QSizeF size(148, 222);
    const QPointF offset(15, 15);
    // On the right, 1915 + 148 passes 1920, so x becomes 1900 - 15 - 148 = 1737. The panel
    // normally hangs below the pointer, at y 500 - 15 - 222 = 263.
    EXPECT_EQ(MagnifierLensPanelWindow::placement({ 1900, 500 }, size, offset, screens), QPointF(1737, 263));
    // Below the pointer y would be 100 - 237 = -137, so the panel goes above it, at 100 + 15.
    EXPECT_EQ(MagnifierLensPanelWindow::placement({ 500, 100 }, size, offset, screens), QPointF(515, 115));
    EXPECT_EQ(MagnifierLensPanelWindow::placement({ 500, 500 }, size, offset, screens), QPointF(515, 263));
    // Off every display: never flipped.
    EXPECT_EQ(MagnifierLensPanelWindow::placement({ 5000, 10 }, size, offset, screens), QPointF(5015, -227));
}

TEST(MagnifierPlacement, PanelHeightGrowsWithEachKeyHint)
{
    TestSupport::ScopedDefaults defaults;
    // Each hint adds a row of 18 to the height: 222, 240, 258. Without the aspect ratio row as
    // well, 204 remains.
    const std::tuple<bool, bool, double> cases[] = { { false, false, 222 }, { true, false, 240 }, { true, true, 258 } };
    for (const auto& [copy, format, height] : cases) {
        defaults.db().set(QStringLiteral("magnifierLensPanelShowCopyHint"), UserDefaults::Value(copy));
        defaults.db().set(QStringLiteral("magnifierLensPanelShowShiftHint"), UserDefaults::Value(format));
        EXPECT_EQ(MagnifierLensPanelWindow::panelSizeForSettings(), QSizeF(148, height));
        // The colour picker's loupe has no aspect ratio nor key hints.
        EXPECT_EQ(
            MagnifierLensPanelWindow::panelSizeForSettings(MagnifierLensPanelWindow::Hints::none), QSizeF(148, 204));
    }
}

TEST(MagnifierSampler, PixelCoordinatesRoundAndClampIntoTheSnapshot)
{
    const QRectF frame(0, 0, 800, 600);
    // The snapshot has two pixels per point. Here x is 20.6 and rounds to 21, while y is measured
    // from the top, 0.2 * 2 = 0.4, and rounds to 0.
    EXPECT_EQ(MagnifierLensPanelSampler::pixelCoordinate({ 10.3, 600 - 0.2 }, frame, { 1600, 1200 }), QPointF(21, 0));
    EXPECT_EQ(MagnifierLensPanelSampler::pixelCoordinate({ -40, 300 }, frame, { 1600, 1200 }), QPointF(0, 600));
    // Unclamped this would be (1800, 1210); the last valid index is one less than the image size.
    EXPECT_EQ(MagnifierLensPanelSampler::pixelCoordinate({ 900, -5 }, frame, { 1600, 1200 }), QPointF(1599, 1199));

    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(3, 0, qRgb(0, 212, 106));
    EXPECT_EQ(MagnifierLensPanelSampler::sample(image, { 3, 0 }), (MagnifierSample { 0, 212, 106 }));
    // Unlike pixelCoordinate, sample does not clamp: a column outside the 4 pixel wide image gives
    // no colour.
    EXPECT_EQ(MagnifierLensPanelSampler::sample(image, { 4, 0 }), std::nullopt);
    EXPECT_EQ(MagnifierLensPanelSampler::sample(image, { -1, 0 }), std::nullopt);
}

TEST(MagnifierView, LabelsFormatsAndTheMagnifiedCrop)
{
    EXPECT_EQ(MagnifierLensPanelView::aspectRatioLabel(1.7777778), "16:9");
    // A ratio without a familiar whole number pair falls back to a decimal over 1.
    EXPECT_EQ(MagnifierLensPanelView::aspectRatioLabel(1.85), "1.85:1");
    EXPECT_EQ(MagnifierLensPanelView::aspectRatioLabel(0.5625), "9:16");
    const MagnifierSample accent { 0, 212, 106 };
    EXPECT_EQ(MagnifierLensPanelView::colorText(accent, MagnifierLensPanelView::Format::rgb), "0, 212, 106");
    EXPECT_EQ(MagnifierLensPanelView::colorText(accent, MagnifierLensPanelView::Format::hex), "#00D46A");

    const QRectF square(0, 74, 148, 148);
    // Magnification 16: 9.25 source pixels; the pointed pixel's cell starts at the square's middle.
    const auto crop = MagnifierLensPanelView::magnifiedCrop({ 1000, 1000 }, { 500, 500 }, square, 16);
    ASSERT_TRUE(crop);
    EXPECT_DOUBLE_EQ(crop->source.width(), 9.25);
    const double scale = 148 / 9.25;
    // The source counts down and the target counts up, so the distance from the crop's top to row
    // 500 is scaled and subtracted from the target's top edge. The result must be 148, the middle
    // of a square that spans 74 to 222.
    EXPECT_DOUBLE_EQ(crop->target.y() + crop->target.height() - (500 - crop->source.y()) * scale, 74 + 74);
    // Magnification 1 shows 148 pixels at scale 1.
    const auto whole = MagnifierLensPanelView::magnifiedCrop({ 1000, 1000 }, { 500, 500 }, square, 1);
    EXPECT_EQ(whole->source.size(), QSizeF(148, 148));
    EXPECT_EQ(whole->target.size(), QSizeF(148, 148));
}

TEST(MagnifierView, FollowingTheSystemAppearanceIsASetting)
{
    TestSupport::ScopedDefaults defaults;
    EXPECT_EQ(MagnifierLensPanelSampler::backgroundColor(false), QColor::fromRgbF(1, 1, 1, 0.8f));
    // The argument stays the same on both sides of this change, so the switch from white to black
    // comes from the setting alone.
    defaults.db().set(QStringLiteral("magnifierLensPanelFollowSystemAppearance"), UserDefaults::Value(false));
    EXPECT_EQ(MagnifierLensPanelSampler::backgroundColor(false), QColor::fromRgbF(0, 0, 0, 0.8f));
}

} // namespace

namespace {

// Our floating windows with and without a compositing manager.
class FloatingWindowsCompositing : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        const bool compositing = GetParam();
        // The flag is captured by value because the shared stack keeps the probe after SetUp
        // returns.
        FloatingWindowStack::shared().setCompositingProbe([compositing] { return compositing; });
    }
    void TearDown() override
    {
        ToastWindow::dismissForCaptureIfNeeded();
        ToolTipWindow::hide();
        // The stack is shared by the whole process, so a probe left in place would decide the
        // surfaces of later tests.
        FloatingWindowStack::shared().setCompositingProbe(nullptr);
    }

    // Translucent and unshaped with a compositor; opaque and cut to the
    // rounded rectangle without.
    static void expectSurface(const QWidget& window)
    {
        const bool compositing = GetParam();
        EXPECT_EQ(window.testAttribute(Qt::WA_TranslucentBackground), compositing);
        EXPECT_EQ(FloatingWindowStack::shared().isTranslucent(&window), compositing);
        if (compositing) {
            // Qt returns an empty region when no mask is set, so this means the window is
            // unshaped.
            EXPECT_TRUE(window.mask().isEmpty());
        } else {
            const QRegion mask = window.mask();
            EXPECT_FALSE(mask.contains(QPoint(0, 0)));
            EXPECT_FALSE(mask.contains(QPoint(window.width() - 1, window.height() - 1)));
            EXPECT_TRUE(mask.contains(window.rect().center()));
            // A point near the top edge shows that the mask spans the full height and only the
            // corners are cut.
            EXPECT_TRUE(mask.contains(QPoint(window.width() / 2, 2)));
        }
    }
};

TEST_P(FloatingWindowsCompositing, ChipLoupeToastAndTooltipFollowTheCompositor)
{
    CursorChipWindow chip(QStringLiteral("Recognise text"), [] { return QPointF(300, 400); });
    chip.show();
    expectSurface(chip);
    // The shape follows a resize.
    chip.updateText(QString(60, QLatin1Char('W')));
    if (!GetParam()) {
        // This point lies near the right edge of the widened chip, where a mask left from the
        // shorter text would not reach.
        EXPECT_TRUE(chip.mask().contains(QPoint(chip.width() - 12, chip.height() / 2)));
    }
    chip.dismiss();

    MagnifierLensPanelWindow loupe([] { return QPointF(300, 400); });
    loupe.startTracking();
    expectSurface(loupe);
    loupe.stopTracking();

    ToolTipWindow::show(QStringLiteral("Rectangle"), QRectF(200, 300, 30, 30), 0);
    ASSERT_TRUE(TestSupport::waitUntil([] { return ToolTipWindow::current() != nullptr; }));
    expectSurface(*ToolTipWindow::current());
    // Without a compositor there is nothing to fade: fully opaque at once.
    EXPECT_EQ(ToolTipWindow::current()->windowOpacity() == 1.0, !GetParam());

    ToastWindow::show(QStringLiteral("Copied"), nullptr, 0.05);
    // QPointer turns null when the toast is deleted, so the wait below proves that it is destroyed
    // after its 0.05 seconds, not merely hidden.
    QPointer<ToastWindow> toast = ToastWindow::current();
    expectSurface(*toast);
    EXPECT_EQ(toast->windowOpacity() == 1.0, !GetParam());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return toast.isNull(); }));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCompositor, FloatingWindowsCompositing, ::testing::Bool(),
    [](const auto& instance) { return instance.param ? "composited" : "plain"; });

TEST(FloatingWindowsForCapture, OnlyWindowsAboveTheOverlayAreHiddenAndComeBack)
{
    CursorChipWindow chip(QStringLiteral("chip"), [] { return QPointF(300, 400); });
    chip.show();
    QWidget panelLevel;
    // Default options put this window at a level that a capture leaves visible, in contrast to the
    // chip and the toast.
    FloatingWindowStack::shared().configure(&panelLevel, FloatingWindowOptions {});
    FloatingWindowStack::shared().orderFront(&panelLevel);
    // The long duration keeps the toast from expiring before the test deletes it by hand.
    ToastWindow::show(QStringLiteral("toast"), nullptr, 10);

    auto restore = FloatingWindowStack::shared().hideForCapture();
    EXPECT_FALSE(chip.isVisible());
    EXPECT_FALSE(ToastWindow::current()->isVisible());
    EXPECT_TRUE(panelLevel.isVisible());
    // A window gone meanwhile is simply not brought back.
    delete ToastWindow::current();
    // The callback still has to bring back the chip although another window it hid is already
    // destroyed.
    restore();
    EXPECT_TRUE(chip.isVisible());
    chip.dismiss();
    // The widget lives on this test's stack, so it is taken out of the shared stack before it is
    // destroyed.
    FloatingWindowStack::shared().orderOut(&panelLevel);
}

} // namespace
