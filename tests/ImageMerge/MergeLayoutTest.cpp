/*
 * Checks the geometry of a merged picture and the pixels drawn from it. The fixture builds
 * coloured items with fixed spacing and margin; the renderer turns them into slots, image
 * rectangles and a canvas size, which are then fitted into a view or painted into an image. The
 * expected numbers follow from the fixture's spacing of 12 and margin of 24 unless a test
 * overrides them, so changing those constants breaks the tables.
 */
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeRenderer.h"
#include "ImageMerge/MergeTestSupport.h"
#include "support/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

using MergeTest::item;

class MergeLayoutTest : public ::testing::Test {
protected:
    // Spacing and margin replace the stored settings, while corner radius and background still
    // come from the scoped defaults. Colours differ between neighbours, so a pixel test can tell
    // which image it hit.
    ImageMergeDocument document(ImageMergeTemplate mergeTemplate, const std::vector<QSize>& sizes)
    {
        std::vector<ImageMergeItem> items;
        const QColor colors[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan };
        for (size_t i = 0; i < sizes.size(); ++i) {
            items.push_back(item(QString::number(i), sizes[i], colors[i % 5]));
        }
        ImageMergeDocument result(std::move(items));
        result.layoutTemplate = mergeTemplate;
        result.spacing = 12;
        result.margin = 24;
        return result;
    }

    TestSupport::ScopedDefaults defaults;
};

std::vector<QRectF> slotRects(const ImageMergeLayout& layout)
{
    std::vector<QRectF> result;
    for (const auto& each : layout.itemLayouts) {
        result.push_back(each.slotRect);
    }
    return result;
}

TEST_F(MergeLayoutTest, TemplatesPlaceSlotsAndSizeTheCanvas)
{
    struct Case {
        const char* what;
        ImageMergeTemplate mergeTemplate;
        std::vector<QSize> sizes;
        std::vector<QRectF> slotRects;
        QSizeF canvas;
    };
    // Horizontal: the second slot starts at 24 + 100 + 12 = 136 and the canvas is 136 + 60 + 24 =
    // 220 wide. Grid: three images make two columns as wide as the widest image, 200, and each
    // image is scaled to that width, so 50 x 100 becomes 200 x 400 and sets its row's height. Long
    // stitch scales to the widest image in a single column, so 200 x 150 becomes 300 x 225.
    const Case cases[] = {
        { "horizontal", ImageMergeTemplate::horizontal, { { 100, 50 }, { 60, 80 } },
            { { 24, 24, 100, 50 }, { 136, 24, 60, 80 } }, { 220, 128 } },
        { "vertical", ImageMergeTemplate::vertical, { { 100, 50 }, { 60, 80 } },
            { { 24, 24, 100, 50 }, { 24, 86, 60, 80 } }, { 148, 190 } },
        { "grid", ImageMergeTemplate::grid, { { 100, 100 }, { 200, 100 }, { 50, 100 } },
            { { 24, 24, 200, 200 }, { 236, 24, 200, 200 }, { 24, 236, 200, 400 } }, { 460, 660 } },
        { "long stitch", ImageMergeTemplate::longStitch, { { 300, 100 }, { 200, 150 } },
            { { 24, 24, 300, 100 }, { 24, 136, 300, 225 } }, { 348, 385 } },
        { "long stitch, fraction rounded up", ImageMergeTemplate::longStitch, { { 30, 10 }, { 7, 1 } },
            { { 24, 24, 30, 10 }, { 24, 46, 30, 30.0 / 7 } }, { 78, 75 } },
    };
    for (const Case& c : cases) {
        const ImageMergeLayout layout = ImageMergeRenderer::layout(document(c.mergeTemplate, c.sizes));
        const std::vector<QRectF> got = slotRects(layout);
        ASSERT_EQ(got.size(), c.slotRects.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x(), c.slotRects[i].x(), 1e-9) << c.what << " slot " << i;
            EXPECT_NEAR(got[i].y(), c.slotRects[i].y(), 1e-9) << c.what << " slot " << i;
            EXPECT_NEAR(got[i].width(), c.slotRects[i].width(), 1e-9) << c.what << " slot " << i;
            EXPECT_NEAR(got[i].height(), c.slotRects[i].height(), 1e-9) << c.what << " slot " << i;
        }
        // Exact comparison works because a fractional size is rounded up: in the last row 46 + 30
        // / 7 + 24 = 74.29 gives 75.
        EXPECT_EQ(layout.canvasSize, c.canvas) << c.what;
    }
}

TEST_F(MergeLayoutTest, ImagesAreCentredInTheirSlotsAndFollowTheirAdjustments)
{
    const auto grid
        = ImageMergeRenderer::layout(document(ImageMergeTemplate::grid, { { 100, 100 }, { 200, 100 }, { 50, 100 } }));
    // The first image makes the row 200 high, so this 200 x 100 one sits (200 - 100) / 2 = 50
    // below the slot's top, at 74.
    EXPECT_EQ(grid.itemLayouts[1].imageRect, QRectF(236, 74, 200, 100));
    EXPECT_EQ(grid.itemLayouts[2].imageRect, QRectF(24, 236, 200, 400));

    const auto fiveInGrid
        = ImageMergeRenderer::layout(document(ImageMergeTemplate::grid, std::vector<QSize>(5, { 10, 10 })));
    // Five images use three columns, where three used two, so the fourth starts a new row.
    EXPECT_EQ(fiveInGrid.itemLayouts[2].slotRect.x(), fiveInGrid.itemLayouts[0].slotRect.x() + 2 * (10 + 12));
    EXPECT_EQ(fiveInGrid.itemLayouts[3].slotRect.y(), fiveInGrid.itemLayouts[4].slotRect.y());
    EXPECT_GT(fiveInGrid.itemLayouts[3].slotRect.y(), fiveInGrid.itemLayouts[0].slotRect.y());

    auto scaled = document(ImageMergeTemplate::horizontal, { { 100, 50 } });
    scaled.items[0].scale = 2;
    const auto twice = ImageMergeRenderer::layout(scaled);
    // The image grows around its slot's centre, 50 to each side and 25 up and down. The whole
    // layout then shifts to bring the image back to the margin, which moves the slot from (24, 24)
    // to (74, 49).
    EXPECT_EQ(twice.itemLayouts[0].imageRect, QRectF(24, 24, 200, 100));
    EXPECT_EQ(twice.itemLayouts[0].slotRect, QRectF(74, 49, 100, 50));
    EXPECT_EQ(twice.canvasSize, QSizeF(248, 148));

    auto moved = document(ImageMergeTemplate::horizontal, { { 100, 50 }, { 60, 80 } });
    moved.items[0].offset = QPointF(-50, 0);
    const auto widened = ImageMergeRenderer::layout(moved);
    // The image would reach x -26, so everything moves right by 50: the canvas grows from 220 to
    // 270 and the second image goes from 136 to 186.
    EXPECT_EQ(widened.canvasSize, QSizeF(270, 128));
    EXPECT_EQ(widened.itemLayouts[0].imageRect.x(), 24);
    EXPECT_EQ(widened.itemLayouts[0].slotRect.x(), 74);
    EXPECT_EQ(widened.itemLayouts[1].imageRect.x(), 186);

    const auto empty = ImageMergeRenderer::layout(document(ImageMergeTemplate::grid, {}));
    EXPECT_EQ(empty.canvasSize, QSizeF(720, 420));
    EXPECT_TRUE(empty.itemLayouts.empty());
}

TEST_F(MergeLayoutTest, ThePreviewFitsTheCanvasIntoTheViewEnlargingSmallOnes)
{
    auto wide = document(ImageMergeTemplate::horizontal, { { 1000, 500 } });
    wide.margin = 0;
    const auto half = ImageMergeRenderer::previewGeometry(wide, QRectF(0, 0, 500, 500));
    ASSERT_TRUE(half);
    // The width decides: 500 / 1000 = 0.5 against 500 / 500 = 1. The result is 250 high and
    // centred with 125 above it, so canvas y 500 maps to 125 + 250 = 375.
    EXPECT_DOUBLE_EQ(half->scale, 0.5);
    EXPECT_EQ(half->outputRect, QRectF(0, 125, 500, 250));
    EXPECT_EQ(half->toView(QPointF(1000, 500)), QPointF(500, 375));
    EXPECT_EQ(half->toCanvas(QPointF(250, 250)), QPointF(500, 250));

    auto small = document(ImageMergeTemplate::horizontal, { { 100, 100 } });
    small.margin = 0;
    const auto five = ImageMergeRenderer::previewGeometry(small, QRectF(0, 0, 500, 500));
    ASSERT_TRUE(five);
    EXPECT_DOUBLE_EQ(five->scale, 5);
}

TEST_F(MergeLayoutTest, RenderingPutsEachImageInItsRectangleOnTheBackground)
{
    auto two = document(ImageMergeTemplate::horizontal, { { 100, 50 }, { 60, 80 } });
    for (const std::optional<QColor> background : { std::optional<QColor>(), std::optional<QColor>(Qt::black) }) {
        two.background.solidColor = background;
        const auto rendered = ImageMergeRenderer::render(two);
        ASSERT_TRUE(rendered);
        const QImage& image = rendered->pixels;
        EXPECT_EQ(image.size(), QSize(220, 128));
        EXPECT_EQ(rendered->pointSize, QSizeF(220, 128));
        const QColor margin = background.value_or(Qt::transparent);
        EXPECT_EQ(image.pixelColor(5, 5).rgba(), margin.rgba());
        EXPECT_EQ(image.pixelColor(24, 24), QColor(Qt::red));
        // The last pixel of the first image: 24 + 100 - 1 = 123 and 24 + 50 - 1 = 73. One row
        // further down is background again.
        EXPECT_EQ(image.pixelColor(123, 73), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(60, 74).rgba(), margin.rgba()) << "below the first image";
        EXPECT_EQ(image.pixelColor(130, 30).rgba(), margin.rgba()) << "the gap";
        EXPECT_EQ(image.pixelColor(136, 24), QColor(Qt::green));
        EXPECT_EQ(image.pixelColor(195, 103), QColor(Qt::green));
        EXPECT_EQ(image.pixelColor(219, 127).rgba(), margin.rgba());
    }

    auto none = document(ImageMergeTemplate::horizontal, {});
    const auto empty = ImageMergeRenderer::render(none);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->pixels.size(), QSize(720, 420));
    EXPECT_EQ(empty->pixels.pixelColor(360, 210).alpha(), 0);
}

TEST_F(MergeLayoutTest, TheCornerRadiusRoundsEachImageUpToHalfItsShorterSide)
{
    auto one = document(ImageMergeTemplate::horizontal, { { 100, 40 } });
    one.margin = 0;
    one.cornerRadius = 80;
    const auto rounded = ImageMergeRenderer::render(one);
    ASSERT_TRUE(rounded);
    const QImage& image = rounded->pixels;
    // Ends of radius 20: a half disc at each end, full height in the middle.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // Even this pixel's nearest point, (5, 5), is about 21.2 from the arc's centre at (20, 20), so
    // anti-aliasing cannot tint it.
    EXPECT_EQ(image.pixelColor(4, 4).alpha(), 0);
    EXPECT_EQ(image.pixelColor(1, 20).alpha(), 255);
    EXPECT_EQ(image.pixelColor(20, 0).alpha(), 255);
    EXPECT_EQ(image.pixelColor(50, 0).alpha(), 255);
    EXPECT_EQ(image.pixelColor(99, 39).alpha(), 0);
    EXPECT_EQ(image.pixelColor(98, 20).alpha(), 255);

    one.cornerRadius = 0;
    const auto square = ImageMergeRenderer::render(one);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->pixels.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(square->pixels.pixelColor(99, 39), QColor(Qt::red));
}

TEST_F(MergeLayoutTest, ACanvasPastTheLimitsIsNotRendered)
{
    auto huge = document(ImageMergeTemplate::horizontal, { { 10000, 10 }, { 10, 10 } });
    huge.items[0].scale = 4;
    // 10000 * 4 + 2 * 24 = 40048; the second slot lies within the enlarged image and adds nothing.
    // The layout is still computed, and only rendering gives up.
    EXPECT_EQ(ImageMergeRenderer::layout(huge).canvasSize.width(), 40048);
    EXPECT_FALSE(ImageMergeRenderer::render(huge));

    // A side may reach 32767, and the area is limited too: 16384 x 16384 = 268,435,456 pixels
    // passes, and one more column fails although both sides are in range.
    const std::pair<QSizeF, bool> sizes[] = {
        { { 32767, 1 }, true },
        { { 32768, 1 }, false },
        { { 16384, 16384 }, true },
        { { 16385, 16384 }, false },
        { { qInf(), 10 }, false },
    };
    for (const auto& [size, renderable] : sizes) {
        EXPECT_EQ(ImageMergeRenderer::isRenderable(size), renderable) << size.width() << "x" << size.height();
    }
}

TEST_F(MergeLayoutTest, ThePreviewDrawsTheSelectionAndTheCheckerboard)
{
    auto two = document(ImageMergeTemplate::horizontal, { { 100, 100 }, { 100, 100 } });
    two.margin = 0;
    two.spacing = 0;
    QImage view(400, 200, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::white);
    {
        QPainter painter(&view);
        ImageMergeRenderer::drawPreview(painter, two, QRectF(0, 0, 400, 200), two.items[1].id);
    }
    // The 200 x 100 canvas is drawn at twice its size, so this is the middle of the first image,
    // and the second one ends at (400, 200).
    EXPECT_EQ(view.pixelColor(100, 100).rgb(), QColor(Qt::red).rgb());
    // The second image's resize handle at its bottom-right corner, in the selection blue.
    EXPECT_EQ(view.pixelColor(397, 197).rgb(), ImageMergeRenderer::selectionBlue().rgb());

    auto gap = document(ImageMergeTemplate::horizontal, { { 100, 100 }, { 100, 100 } });
    gap.margin = 0;
    // This makes the canvas 228 x 100, the size of the rectangle it is drawn into, so view pixels
    // equal canvas units.
    gap.spacing = 28;
    view.fill(Qt::white);
    {
        QPainter painter(&view);
        ImageMergeRenderer::drawPreview(painter, gap, QRectF(0, 0, 228, 100), std::nullopt);
    }
    // Squares of 14 counted from the bottom-left corner: the gap at x 100 ... 128 holds columns 7 and 8.
    EXPECT_EQ(view.pixelColor(107, 93).rgb(), QColor::fromRgbF(0.72, 0.72, 0.72).rgb());
    // x 107 falls in column 7 and x 121 in column 8. Both are in the bottom row, as y 93 is 7
    // above the edge, and there the odd column is the darker one.
    EXPECT_EQ(view.pixelColor(121, 93).rgb(), QColor::fromRgbF(0.88, 0.88, 0.88).rgb());
}

} // namespace
