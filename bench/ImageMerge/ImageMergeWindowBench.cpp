// The merge window while a very large image comes in: the decode and the
// filtering of its 144 million pixels for the preview run on the background
// pool, and the window goes on answering meanwhile.
#include "ImageMerge/ImageMergeCanvasView.h"
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeWindow.h"
#include "ImageMerge/ImageMergeWindowController.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/UserDefaults.h"
#include "support/ClipboardTestImages.h"
#include "support/MainThreadStalls.h"
#include "support/TestSupport.h"
#include "support/RunBenchmarks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kSide = 12000;

// Adds a 12000 x 12000 transparent image (argument 0: a file, 1: PNG data on
// the clipboard) to a shown 1600 x 1000 merge window that holds a small one,
// until both views have drawn it and its preview is filtered from the full
// image. longest_busy_ms is the longest time the main thread did not answer
// a 2 ms heartbeat, longest_busy_cpu_ms the most processor time it spent
// between two beats (a loaded machine does not inflate it), main_cpu_ms its
// processor time over the whole add; the time is the add's, to the end.
void BM_AddLargeTransparentImage(benchmark::State& state)
{
    const bool fromClipboard = state.range(0) == 1;
    const QByteArray png = ClipboardTestImages::transparentPng(kSide, kSide);
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.png"));
    const QString small = dir.filePath(QStringLiteral("small.png"));
    QFile file(large);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()
        || !ClipboardTestImages::filled(40, 30, Qt::red).save(small, "PNG")) {
        state.SkipWithError("the images could not be written");
        return;
    }
    file.close();
    FakePasteboard pasteboard;
    ImageMergeServices services;
    services.pasteboard = &pasteboard;
    services.showToast = [](const QString&) {};
    services.addToHistory = [](const PointImage&) {};
    services.now = [] { return QDateTime::currentDateTime(); };

    double longestMs = 0;
    double longestCpuMs = 0;
    double mainCpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ImageMergeWindowController controller(
            std::make_shared<ImageMergeDocument>(), [](const PointImage&) { return true; }, [] {}, services);
        controller.appendImages({ QUrl::fromLocalFile(small) });
        controller.show();
        controller.window()->setGeometry(0, 40, 1600, 1000);
        TestSupport::waitUntil([&] { return !controller.isLoading() && controller.window()->isVisible(); });
        QCoreApplication::processEvents();
        if (fromClipboard) {
            pasteboard.replaceContent({ { "image/png", png } });
        }
        state.ResumeTiming();

        const double cpuBefore = MainThreadStalls::threadCpuMs();
        MainThreadStalls::Watch watch;
        if (fromClipboard) {
            controller.addClipboardClicked();
        } else {
            controller.appendImages({ QUrl::fromLocalFile(large) });
        }
        ImageMergeCanvasView* canvas = controller.canvasView();
        const bool done = TestSupport::waitUntil(
            [&] {
                return !controller.isLoading() && controller.mergeDocument()->items.size() == 2
                    && !canvas->isScalingPreviews();
            },
            120000);
        // The paint of the filtered preview counts too.
        canvas->repaint();
        watch.stop();
        mainCpuMs = std::max(mainCpuMs, MainThreadStalls::threadCpuMs() - cpuBefore);
        longestMs = std::max(longestMs, watch.longestMs());
        longestCpuMs = std::max(longestCpuMs, watch.longestCpuMs());
        if (!done) {
            state.SkipWithError("the image was not added");
            return;
        }
        state.PauseTiming();
        controller.window()->close();
        state.ResumeTiming();
    }
    state.SetLabel(fromClipboard ? "PNG data on the clipboard" : "a file");
    state.counters["longest_busy_ms"] = longestMs;
    state.counters["longest_busy_cpu_ms"] = longestCpuMs;
    state.counters["main_cpu_ms"] = mainCpuMs;
}
BENCHMARK(BM_AddLargeTransparentImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>());
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
