// Image pins of an 8000x6000 capture: pinning it (the main thread's share)
// and one wheel-zoom step drawn from the reduced preview. Goals: under 100 ms
// to pin, under 16 ms a step.
#include "Pins/PinContentView.h"
#include "Pins/PinLauncher.h"
#include "Pins/PinWindow.h"
#include "Pins/PinWindowManager.h"
#include "support/RunBenchmarks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

namespace {

PointImage largeCapture()
{
    // At four bytes a pixel this is 192 MB; 8000 pixels over 4000 points makes two pixels to a
    // point.
    QImage pixels(8000, 6000, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(40, 90, 160));
    for (int y = 0; y < pixels.height(); y += 97) {
        std::fill_n(reinterpret_cast<QRgb*>(pixels.scanLine(y)), pixels.width(), qRgb(250, 250, 250));
    }
    return PointImage(pixels, QSizeF(4000, 3000));
}

void closeAll()
{
    // Deferred deletions are delivered here explicitly, because processEvents alone leaves them
    // queued and closed windows could pile up between iterations.
    for (PinWindow* window : PinWindowManager::shared().windows()) {
        window->closePin();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void waitForPreview(const PinContentView& view)
{
    // Gives up silently after ten seconds, so the caller goes on with or without a preview.
    QElapsedTimer timer;
    timer.start();
    while (!view.interactivePreviewImage() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void BM_PinLargeImage(benchmark::State& state)
{
    const PointImage image = largeCapture();
    for (auto _ : state) {
        PinWindow* window = PinLauncher::makeWindow(image, QSizeF(1060, 795), QPointF(40, 40), std::nullopt, false);
        benchmark::DoNotOptimize(window);
        // Building the preview and closing the pin stay outside the timing; only makeWindow is
        // measured.
        state.PauseTiming();
        waitForPreview(*qobject_cast<PinContentView*>(window->contentView()));
        closeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PinLargeImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PinWheelZoomStep(benchmark::State& state)
{
    PinWindow* window
        = PinLauncher::makeWindow(largeCapture(), QSizeF(1060, 795), QPointF(40, 40), std::nullopt, false);
    auto* view = qobject_cast<PinContentView*>(window->contentView());
    waitForPreview(*view);
    int direction = 1;
    for (auto _ : state) {
        const QPointF at(view->width() / 2.0, view->height() / 2.0);
        // An angle delta of 120 is one notch of a common wheel. sendEvent delivers it
        // synchronously, so the zoom is handled within the timed step.
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * direction), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
        // What the user sees of the step: the window drawn at its new size
        // (argument 1); argument 0 measures the zoom and frame change alone.
        if (state.range(0) != 0) {
            // repaint draws before it returns, whereas update would leave the drawing to a later
            // event loop pass.
            window->repaint();
        }
        // Keeps the zoom swinging between about 0.8 and 2: at 2.1 it turns to zooming out, at 1.5
        // it keeps its direction, at 0.7 it zooms in again.
        direction = view->zoomScale() > 2 ? -1 : (view->zoomScale() < 0.8 ? 1 : direction);
    }
    closeAll();
}
BENCHMARK(BM_PinWheelZoomStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PinWindowManager::shared().handOffs().addToHistory = [](const PointImage&) {};
    return runBenchmarks(argc, argv);
}
