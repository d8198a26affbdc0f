/*
 * Measures the image merge in three ways: rendering a tall stitch of 20 pictures, rendering it and
 * encoding it as PNG, and dragging one picture on the canvas. The documents are built before the
 * timed loops from items that share one decoded picture, so neither decoding nor preview making is
 * counted. The drag benchmark sends real mouse events to the view, a press first and then a move
 * and a repaint per iteration. Each benchmark also reports the peak memory of the whole process.
 */
#include "ImageMerge/ImageMergeCanvasView.h"
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeRenderer.h"
#include "ImageOutput/ImageHelpers.h"
#include "support/DesktopPictures.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vector>

namespace {

// Linux gives ru_maxrss in KiB, so 2,097,152 becomes 2,048 MiB. It is a high-water mark that never
// falls: a benchmark also shows the peak of those run before it in the same process, so run one
// alone to see its own.
double peakResidentMiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::vector<ImageMergeItem> photos(int count, QSize size)
{
    // One decoded picture shared by every item, as copies of one file would be.
    const QImage picture = DesktopPictures::photo(size.width(), size.height());
    // Made once, as the picture is the same for all items.
    const QImage preview = ImageMergeDocument::previewImage(picture);
    std::vector<ImageMergeItem> items;
    for (int i = 0; i < count; ++i) {
        ImageMergeItem item;
        // The items show the same picture, so the id is what tells them apart.
        item.id = QUuid::createUuid();
        item.displayName = QStringLiteral("photo-%1.png").arg(i);
        // QImage shares its pixels between copies, so 20 items take the memory of one picture.
        item.image = picture;
        item.preview = preview;
        item.originalSize = QSizeF(size);
        items.push_back(item);
    }
    return items;
}

ImageMergeDocument longStitch(double cornerRadius)
{
    ImageMergeDocument document(photos(20, { 1920, 1080 }));
    document.layoutTemplate = ImageMergeTemplate::longStitch;
    document.spacing = 12;
    document.margin = 24;
    document.cornerRadius = cornerRadius;
    return document;
}

void BM_RenderLongStitch(benchmark::State& state)
{
    // The argument is the corner radius, 0 or 12, which shows what rounding the corners adds to
    // the render.
    const ImageMergeDocument document = longStitch(static_cast<double>(state.range(0)));
    QSize size;
    for (auto _ : state) {
        auto image = ImageMergeRenderer::render(document);
        // Kept for the label, since the image itself is gone at the end of each pass.
        size = image->pixelSize();
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel(QStringLiteral("20 x 1920x1080 -> %1x%2, corner radius %3")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(state.range(0))
                       .toStdString());
    state.counters["peak_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_RenderLongStitch)->Arg(0)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RenderAndEncodeLongStitch(benchmark::State& state)
{
    // Same document as the render benchmark with radius 12, so the difference between the two
    // times is roughly the encoding.
    const ImageMergeDocument document = longStitch(12);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const auto image = ImageMergeRenderer::render(document);
        const auto png = ImageHelpers::pngDataPreservingBacking(*image);
        bytes = png->size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["png_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_RenderAndEncodeLongStitch)->Unit(benchmark::kMillisecond)->Iterations(3);

// One drag step on the canvas: the move event (layouts and snap searches for
// the snapped offset and its guides) and the repaint of the whole view.
void BM_DragStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto document = std::make_shared<ImageMergeDocument>(photos(count, { 1280, 800 }));
    document->layoutTemplate = ImageMergeTemplate::grid;
    document->cornerRadius = 8;
    ImageMergeCanvasView canvas;
    canvas.resize(1200, 800);
    canvas.setDocument(document);
    // One target for all steps, so no step pays for allocating it.
    QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);

    // Asked for after the resize and setDocument, so that it describes the view as it will be
    // dragged in.
    const auto geometry = canvas.previewGeometry();
    // The centre of the middle item in view coordinates, for example index 5 of 10, so that the
    // press lands on a picture.
    const QPointF start
        = geometry->toView(geometry->layout.itemLayouts[static_cast<size_t>(count / 2)].imageRect.center());
    // Sent once and untimed; the moves below continue this one drag.
    QMouseEvent press(QEvent::MouseButtonPress, start, start, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&canvas, &press);
    int step = 0;
    for (auto _ : state) {
        // The offset stays within 58.5 by 24 pixels, differs from the step before, and repeats
        // after 200 steps. Step 30 gives 45 and 5.
        const QPointF at = start + QPointF((step % 40) * 1.5, (step % 25) * 1.0);
        ++step;
        // A move has no button of its own; the held left button goes into the buttons argument,
        // which marks it as a drag.
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&canvas, &move);
        // Paints the widget at once into the target, without waiting for a paint event.
        canvas.render(&target);
    }
    state.SetLabel(QStringLiteral("%1 images of 1280x800, grid, 1200x800 view").arg(count).toStdString());
    state.counters["peak_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_DragStep)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace
