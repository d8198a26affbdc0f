#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/EllipseAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/MosaicTool.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/PenAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/ShapeDrawing.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "support/DesktopPictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A 5120 x 2880 px capture (2560 x 1440 points) with some structure.
const PointImage& base()
{
    static const PointImage image(DesktopPictures::scatteredBlocks(), QSizeF(2560, 1440));
    return image;
}

// 200 annotations of the common kinds spread over the capture.
std::vector<AnnotationPtr> annotations()
{
    std::vector<AnnotationPtr> list;
    QRandomGenerator rng(7);
    for (int i = 0; i < 200; ++i) {
        const QPointF p(40 + rng.bounded(2400), 40 + rng.bounded(1300));
        const QColor color = QColor::fromRgb(rng.generate() | 0xFF000000);
        switch (i % 6) {
        case 0:
            list.push_back(std::make_shared<RectAnnotation>(QRectF(p, QSizeF(120, 80)), color, 4, ShapeFillMode::none,
                ShapeStrokeStyle::handDrawn, RoughShapeStyle::make(i + 1, QRectF(p, QSizeF(120, 80)), 4)));
            break;
        case 1:
            list.push_back(std::make_shared<EllipseAnnotation>(QRectF(p, QSizeF(90, 60)), color, 4,
                ShapeFillMode::translucent, ShapeStrokeStyle::standard, RoughShapeStyle()));
            break;
        case 2:
            list.push_back(std::make_shared<ArrowAnnotation>(p, p + QPointF(140, 60), color, 5, ArrowStyle::tapered));
            break;
        case 3:
            list.push_back(std::make_shared<NumberAnnotation>(p, p + QPointF(50, 50), std::nullopt, i, color, 5));
            break;
        case 4:
            list.push_back(std::make_shared<TextAnnotation>(QStringLiteral("Note %1").arg(i), p, color, 20));
            break;
        default: {
            std::vector<QPointF> points;
            for (int k = 0; k < 40; ++k) {
                points.push_back(p + QPointF(k * 4, 20 * std::sin(k / 4.0)));
            }
            list.push_back(std::make_shared<PenAnnotation>(ShapeDrawing::smoothedPath(points), color, 4));
            break;
        }
        }
    }
    return list;
}

void sendMouse(EditCanvasView& canvas, QEvent::Type type, QPointF canvasPoint, Qt::MouseButtons buttons)
{
    const QPointF w = canvas.canvasTransform().toWidget().map(canvasPoint);
    QMouseEvent event(type, w, w, canvas.mapToGlobal(w), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        buttons, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
}

// One full repaint of the canvas as the editor shows a 5K capture: the
// image, 200 annotations and the selection chrome of one of them.
void BM_CanvasRepaint200Annotations(benchmark::State& state)
{
    const double scale = state.range(0) / 100.0;
    EditCanvasView canvas(base().pointSize);
    canvas.setOverrideBaseImage(base());
    canvas.setPresentationScale(scale);
    canvas.resize(canvas.canvasTransform().widgetSize().toSize());
    QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    auto list = annotations();
    list.resize(std::min(list.size(), static_cast<std::size_t>(state.range(1))));
    // Pasting puts the 200 annotations on the canvas the way a user would.
    EditCanvasView::annotationPasteboard() = list;
    if (!list.empty()) {
        canvas.pasteCopiedAnnotation();
        canvas.clearMultiSelection();
    }
    canvas.render(&target); // warms the scaled-image cache
    for (auto _ : state) {
        canvas.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["annotations"] = static_cast<double>(canvas.annotations().size());
}
// Scale in percent, number of annotations (0 shows the cost of the image alone).
BENCHMARK(BM_CanvasRepaint200Annotations)
    ->Args({ 50, 200 })
    ->Args({ 100, 200 })
    ->Args({ 100, 0 })
    ->Unit(benchmark::kMillisecond);

// A repaint right after the drawing changed (here one annotation nudged by
// the arrow key), which cannot reuse the layer of committed annotations.
void BM_CanvasRepaintAfterAChange(benchmark::State& state)
{
    EditCanvasView canvas(base().pointSize);
    canvas.setOverrideBaseImage(base());
    canvas.setPresentationScale(state.range(0) / 100.0);
    canvas.resize(canvas.canvasTransform().widgetSize().toSize());
    QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    EditCanvasView::annotationPasteboard() = annotations();
    canvas.pasteCopiedAnnotation();
    canvas.clearMultiSelection();
    // One more annotation, pasted and so selected alone, is the one that moves.
    EditCanvasView::annotationPasteboard() = { annotations().front() };
    canvas.pasteCopiedAnnotation();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    canvas.render(&target);
    bool toRight = true;
    for (auto _ : state) {
        canvas.nudgeSelectedAnnotationFromKeyboard(toRight ? right : left);
        toRight = !toRight;
        canvas.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_CanvasRepaintAfterAChange)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// The repaints that change which annotations are committed: a new one added
// on top (the one before it is let go and joins the drawing), and another one
// selected from the middle of the 200 (everything below and above it is
// drawn again), each followed by its repaint.
void BM_CanvasRepaintAfterACommit(benchmark::State& state)
{
    EditCanvasView canvas(base().pointSize);
    canvas.setOverrideBaseImage(base());
    canvas.setPresentationScale(0.5);
    canvas.resize(canvas.canvasTransform().widgetSize().toSize());
    QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    const auto list = annotations();
    EditCanvasView::annotationPasteboard() = list;
    canvas.pasteCopiedAnnotation();
    canvas.clearMultiSelection();
    canvas.render(&target);
    const bool adds = state.range(0) == 0;
    std::size_t next = 0;
    for (auto _ : state) {
        if (adds) {
            EditCanvasView::annotationPasteboard() = { list[next++ % list.size()] };
            canvas.pasteCopiedAnnotation();
        } else {
            // A click on one of two annotations in the middle of the list.
            const QPointF at = canvas.annotations()[next++ % 2 == 0 ? 60 : 140]->boundingRect().center();
            sendMouse(canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);
            sendMouse(canvas, QEvent::MouseButtonRelease, at, Qt::NoButton);
        }
        canvas.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
// 0: a new annotation; 1: another one selected.
BENCHMARK(BM_CanvasRepaintAfterACommit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One pointer step of dragging a 400 x 300 point mosaic: the mosaic is
// re-rendered from the 5K base at its new place.
void BM_MosaicBodyDragStep(benchmark::State& state)
{
    EditCanvasView canvas(base().pointSize);
    canvas.setOverrideBaseImage(base());
    canvas.resize(canvas.canvasTransform().widgetSize().toSize());
    canvas.setActiveTool(EditTool::mosaic);
    sendMouse(canvas, QEvent::MouseButtonPress, QPointF(400, 400), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, QPointF(800, 700), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, QPointF(800, 700), Qt::NoButton);
    canvas.setActiveTool(EditTool::none);
    sendMouse(canvas, QEvent::MouseButtonPress, QPointF(600, 550), Qt::LeftButton);
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 200 ? 5 : dx + 5;
        sendMouse(canvas, QEvent::MouseMove, QPointF(600 + dx, 550), Qt::LeftButton);
    }
    sendMouse(canvas, QEvent::MouseButtonRelease, QPointF(600 + dx, 550), Qt::NoButton);
    state.counters["mosaics"] = static_cast<double>(canvas.annotations().size());
}
BENCHMARK(BM_MosaicBodyDragStep)->Unit(benchmark::kMillisecond);

// One step of the shadow slider at its largest size: a new shadow size and a
// repaint of the frame around a 5K capture shown at half size.
void BM_ContainerRepaintShadowSlider(benchmark::State& state)
{
    auto* canvas = new EditCanvasView(base().pointSize);
    canvas->setOverrideBaseImage(base());
    canvas->setPresentationScale(0.5);
    canvas->setBeautifyCornerRadius(12);
    BeautifyContainerView container(canvas);
    container.setBeautify(BeautifyPreset::primaryPresets()[2]);
    container.applyShadowSize(60);
    QImage target(container.size(), QImage::Format_ARGB32_Premultiplied);
    container.render(&target);
    bool high = true;
    for (auto _ : state) {
        high = !high;
        container.applyShadowSize(high ? 60 : 59);
        target = QImage(container.size(), QImage::Format_ARGB32_Premultiplied);
        container.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ContainerRepaintShadowSlider)->Unit(benchmark::kMillisecond);

} // namespace
