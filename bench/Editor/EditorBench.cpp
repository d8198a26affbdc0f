/*
 * Times two costs of the editor on a 2x capture: computing a mosaic region again as it is dragged,
 * and flattening a whole edit into a framed picture. Both benchmarks draw on one shared base
 * image, which must stay unmodified between iterations and runs. The flatten run builds its
 * annotations once before the timed loop, then repeats copy, draw, dim and frame in that order.
 */
#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/EmojiAnnotation.h"
#include "Editor/Annotations/ImageAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/MosaicTool.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/YUpSurface.h"
#include "Editor/Beautify/BeautifyRenderer.h"
#include "support/DesktopPictures.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A 5120 x 2880 px capture (2560 x 1440 points) with some structure.
const PointImage& base()
{
    // Built on the first call and kept for the process. The benchmarks call this before their
    // loops, so making the picture is not timed.
    static const PointImage image(DesktopPictures::scatteredBlocks(), QSizeF(2560, 1440));
    return image;
}

void BM_MosaicUpdate(benchmark::State& state)
{
    const auto style = state.range(0) == 0 ? MosaicStyle::blur : MosaicStyle::pixelate;
    const PointImage& image = base();
    double x = 300;
    for (auto _ : state) {
        // One drag step: the region moves a little and is computed again.
        x = x > 1200 ? 300 : x + 7;
        auto region = MosaicTool::createMosaicRegion(QRectF(x, 400, 1000, 600), image.pointSize, image, 12, style, 48);
        benchmark::DoNotOptimize(region);
    }
    state.SetLabel(style == MosaicStyle::blur ? "blur 48, 1000x600 pt at 2x" : "pixelate 12, 1000x600 pt at 2x");
}
BENCHMARK(BM_MosaicUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Mosaics come first in the list, so the flatten loop draws them beneath the other 45 annotations.
std::vector<AnnotationPtr> fiftyAnnotations()
{
    const PointImage& image = base();
    std::vector<AnnotationPtr> list;
    for (int i = 0; i < 5; ++i) {
        // The last rectangle ends at x = 2420 and y = 1200, inside the 2560 x 1440 point capture.
        const QRectF rect(100 + i * 480, 900, 400, 300);
        auto region = MosaicTool::createMosaicRegion(rect, image.pointSize, image, 12, MosaicStyle::blur, 48);
        list.push_back(
            std::make_shared<MosaicAnnotation>(region->rect, region->pixelatedImage, 12, MosaicStyle::blur, 48));
    }
    // 400 x 300 pixels shown as 200 x 150 points, the same 2x density as the capture.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(30, 120, 200));
    for (int i = 0; i < 45; ++i) {
        // Nine columns by five rows. The column also picks the kind: i = 31 gives column 4 and row
        // 3, a number at x = 1160, y = 550.
        const double x = 80 + (i % 9) * 270;
        const double y = 100 + (i / 9) * 150;
        switch (i % 9) {
        case 0:
        case 1:
            list.push_back(std::make_shared<RectAnnotation>(QRectF(x, y, 200, 100), Qt::red, 4, ShapeFillMode::none,
                ShapeStrokeStyle::handDrawn, RoughShapeStyle::make(i + 1, QRectF(x, y, 200, 100), 4)));
            break;
        case 2:
        case 3:
            list.push_back(std::make_shared<ArrowAnnotation>(
                QPointF(x, y), QPointF(x + 200, y + 100), Qt::red, 5, ArrowStyle::tapered));
            break;
        case 4:
        case 5:
            list.push_back(std::make_shared<NumberAnnotation>(
                QPointF(x + 40, y + 40), QPointF(x + 200, y + 90), std::nullopt, i, Qt::red, 8));
            break;
        case 6:
            list.push_back(std::make_shared<MagnifierAnnotation>(
                QPointF(x + 100, y + 60), 60, Qt::white, 4, 2, image, QPointF(x + 300, y + 300)));
            break;
        case 7:
            list.push_back(std::make_shared<EmojiAnnotation>(QStringLiteral("\u2714"), QRectF(x, y, 80, 80)));
            break;
        default:
            list.push_back(
                std::make_shared<ImageAnnotation>(PointImage(picture, { 200, 150 }), QRectF(x, y, 200, 150), 0.2));
            break;
        }
    }
    return list;
}

// What confirming an edit does: draw the base and the annotations into the
// output bitmap at the capture's scale, dim around the spotlights once, then
// frame it with the beautify renderer.
void BM_FlattenWithBeautify(benchmark::State& state)
{
    const PointImage& image = base();
    const auto annotations = fiftyAnnotations();
    const QList<QRectF> spotlights { QRectF(1800, 1100, 500, 250), QRectF(2100, 1200, 300, 200) };
    const QRectF bounds(QPointF(0, 0), image.pointSize);
    const BeautifyPreset preset = *BeautifyPreset::preset(QStringLiteral("aurora"));
    for (auto _ : state) {
        // A deep copy, so drawing never reaches the shared base and annotations do not pile up
        // over iterations. Its cost is part of the measured time.
        QImage output = image.pixels.copy();
        QPainter painter;
        // 2.0 is 5120 pixels over 2560 points, and lets the annotations draw in point coordinates.
        YUpSurface::begin(painter, output, 2.0);
        for (const auto& a : annotations) {
            a->drawApplyingTransforms(painter, bounds);
        }
        // Runs after the annotations so that they are dimmed too. The two spotlights overlap from
        // x = 2100 to 2300, and one call receives both.
        SpotlightAnnotation::drawDimmingOverlay(spotlights, painter, bounds, 0.52);
        // Painting must end before the bitmap is handed on, since the painter still holds it until
        // then.
        painter.end();
        const PointImage framed = BeautifyRenderer::render(
            PointImage(output, image.pointSize), preset, { std::nullopt, std::nullopt, true, 60, 12.0 });
        benchmark::DoNotOptimize(framed.pixels.constBits());
    }
    state.SetLabel("5120x2880, 50 annotations, beautify shadow 60");
}
BENCHMARK(BM_FlattenWithBeautify)->Unit(benchmark::kMillisecond);

} // namespace
