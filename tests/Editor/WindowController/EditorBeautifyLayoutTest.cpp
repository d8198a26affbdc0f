#include "Capture/Screen/WindowCapturePreparation.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "EditorFixture.h"
#include "Graphics/WindowEffects.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"

#include <QScrollBar>
#include <QtMath>

#include <future>

#include <gtest/gtest.h>

namespace {

// A frozen screen on which no two pixels of a selection's size look alike, so
// that the crop of one place never passes for the crop of another.
PointImage positionCodedSnapshot(QSizeF points, double scale)
{
    QImage pixels((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            line[x] = qRgb(x & 0xff, y & 0xff, (((x >> 8) << 4) | (y >> 8)) & 0xff);
        }
    }
    return PointImage(pixels, points);
}

struct BeautifyEditor {
    EditorFixture f;
    std::unique_ptr<EditWindowController> editor;

    explicit BeautifyEditor(bool isWindowCapture = false, std::optional<PointImage> opened = std::nullopt)
    {
        Defaults::setLastBeautifyEnabled(true);
        EditWindowControllerSetup setup = f.setup();
        setup.preSnapshot = positionCodedSnapshot(f.screenSize(), EditorFixture::scale);
        setup.isWindowCapture = isWindowCapture;
        setup.overrideBaseImage = std::move(opened);
        editor = f.showEditor(std::move(setup));
    }

    // The overlay moved or resized the selection to a new capture rectangle.
    void select(const QRectF& capture)
    {
        const QRectF view = f.setup(capture).selectionViewRect;
        editor->updateLayout(view, view, capture);
    }

    // Confirms and compares what the framed canvas draws with the inner image
    // of what Confirm hands over, pixel for pixel, away from the rounded
    // corners and where the canvas's image is opaque.
    void expectConfirmOutputsWhatTheCanvasShows(double cornerRadius)
    {
        ASSERT_TRUE(editor->isBeautifyActive());
        const std::optional<PointImage> shown = editor->canvasView()->externalBaseImage();
        ASSERT_TRUE(shown.has_value());
        const auto padding = WindowEffects::shadowPadding(editor->currentBeautifyShadowSize());
        editor->confirm();
        ASSERT_EQ(f.completions.size(), 1u);
        ASSERT_TRUE(f.completions[0].has_value());
        const PointImage& output = *f.completions[0];
        ASSERT_EQ(
            output.pointSize, shown->pointSize + QSizeF(padding.left + padding.right, padding.top + padding.bottom));
        const double scale = shown->scale();
        const QPoint origin(qRound(padding.left * scale), qRound(padding.top * scale));
        const int corner = qCeil(cornerRadius * scale);
        const QImage& inner = shown->pixels;
        auto inCorner = [&](int x, int y) {
            const bool nearX = x < corner || x >= inner.width() - corner;
            const bool nearY = y < corner || y >= inner.height() - corner;
            return nearX && nearY;
        };
        int compared = 0;
        int differing = 0;
        for (int y = 0; y < inner.height(); ++y) {
            for (int x = 0; x < inner.width(); ++x) {
                const QRgb drawn = inner.pixel(x, y);
                if (inCorner(x, y) || qAlpha(drawn) != 255) {
                    continue;
                }
                ++compared;
                differing += output.pixels.pixel(origin + QPoint(x, y)) != drawn ? 1 : 0;
            }
        }
        EXPECT_GT(compared, inner.width() * inner.height() / 2);
        EXPECT_EQ(differing, 0);
    }
};

TEST(EditorBeautifyLayoutTest, AMovedOrResizedSelectionShowsWhatConfirmOutputs)
{
    struct Case {
        const char* name;
        QRectF capture; // the fixture's selection starts at (100, 100, 100, 50)
    };
    const Case cases[] = {
        { "moved", QRectF(130, 110, 100, 50) },
        { "resized", QRectF(100, 100, 140, 70) },
        { "moved and resized", QRectF(60, 140, 80, 40) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeautifyEditor b;
        b.select(c.capture);
        EXPECT_EQ(b.editor->canvasView()->externalBaseImage()->pointSize, c.capture.size());
        b.expectConfirmOutputsWhatTheCanvasShows(12);
    }
}

TEST(EditorBeautifyLayoutTest, ADirectWindowCaptureThatArrivesIsWhatTheCanvasShows)
{
    BeautifyEditor b(true);
    const QRectF capture = b.f.setup().captureRect;
    const auto crop = b.editor->canvasView()->resolveBaseImageForEditing();
    ASSERT_TRUE(crop.has_value());
    // The window is see-through in its second fifth: the canvas must show that too.
    QImage direct(crop->pixels.size(), QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::white);
    const int clearFrom = direct.width() / 5;
    for (int y = 0; y < direct.height(); ++y) {
        for (int x = clearFrom; x < 2 * clearFrom; ++x) {
            direct.setPixelColor(x, y, Qt::transparent);
        }
    }
    std::promise<std::optional<PointImage>> arrival;
    auto future = arrival.get_future().share();
    auto preparation
        = std::make_shared<WindowCapturePreparation>(*crop, capture, QRectF(QPointF(0, 0), b.f.screenSize()),
            WindowCapturePreparation::CaptureTask::start([future](const CancellationToken&) { return future.get(); }));
    b.editor->attachWindowCapturePreparation(preparation);
    arrival.set_value(PointImage(direct, crop->pointSize));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return preparation->isComplete(); }));
    QCoreApplication::processEvents();

    const auto shown = b.editor->canvasView()->externalBaseImage();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->pixels.pixelColor(clearFrom * 3 / 2, direct.height() / 2).alpha(), 0);
    EXPECT_EQ(shown->pixels.pixelColor(direct.width() / 2, direct.height() / 2).alpha(), 255);
    b.expectConfirmOutputsWhatTheCanvasShows(0);
}

// A parked edit comes back in a new editor opened over the selection it
// started with, as the capture session brings back an edit it set aside.
TEST(EditorBeautifyLayoutTest, AParkedEditComesBackShowingWhatConfirmOutputs)
{
    struct Case {
        const char* name;
        std::optional<PointImage> opened;
    };
    const Case cases[] = {
        { "screen capture", std::nullopt },
        { "opened image", positionCodedSnapshot(QSizeF(300, 200), EditorFixture::scale) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<const EditWindowRestorableState> parked;
        {
            BeautifyEditor first(false, c.opened);
            first.select(QRectF(130, 110, 100, 50));
            parked = first.editor->restorableState();
            first.editor->tearDown();
        }
        ASSERT_TRUE(parked);
        BeautifyEditor second(false, c.opened);
        second.editor->restoreState(*parked);
        second.expectConfirmOutputsWhatTheCanvasShows(12);
    }
}

// An opened image taller than the selection scrolls inside a frame of the
// selection's height plus the padding, not one of the whole image's height.
TEST(EditorBeautifyLayoutTest, ALongImageScrollsInsideTheSelectionsFrame)
{
    EditorFixture f;
    Defaults::setLastBeautifyEnabled(true);
    EditWindowControllerSetup setup = f.setup();
    QImage tall(200, 600, QImage::Format_ARGB32_Premultiplied);
    tall.fill(Qt::darkCyan);
    setup.overrideBaseImage = PointImage(tall, QSizeF(100, 300));
    const QRectF selection = setup.selectionViewRect;
    auto editor = f.showEditor(std::move(setup));
    ASSERT_TRUE(editor->isBeautifyActive());
    const auto padding = WindowEffects::shadowPadding(editor->currentBeautifyShadowSize());
    const QRectF framed = selection.adjusted(-padding.left, -padding.bottom, padding.right, padding.top);
    EditorScrollView* scroll = editor->canvasScrollView();
    EXPECT_EQ(scroll->geometry(), YUpGeometry::viewToWidget(framed, f.host.height()).toRect());
    EXPECT_TRUE(scroll->documentOverflows());
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

} // namespace
