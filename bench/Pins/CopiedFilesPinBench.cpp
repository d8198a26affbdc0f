// Pinning a copied list of 500,000 file names (a whole photo library copied
// in the file manager): all of them one image file, or all of them names of
// files that do not exist. At most 32 images are pinned; what matters is
// how long the interface thread is held meanwhile (the longest gap between
// two beats of a 2 ms timer on it, and its processor time over that gap)
// and how long the whole takes until the toast. Goal: no gap over 100 ms.
#include "Clipboard/PasteboardFileURLs.h"
#include "Pins/PinLauncher.h"
#include "Pins/PinWindow.h"
#include "Pins/PinWindowManager.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "UI/ToastWindow.h"
#include "support/MainThreadStalls.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

constexpr int nameCount = 500000;

void closeAll()
{
    for (PinWindow* window : PinWindowManager::shared().windows()) {
        window->closePin();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Argument 0: every name is the one image; 1: no name exists.
void BM_PinCopiedFileNames(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("photo.png"));
    QImage pixels(8, 8, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    if (!pixels.save(image, "PNG")) {
        state.SkipWithError("cannot write the image");
        return;
    }
    QList<QUrl> names;
    names.reserve(nameCount);
    for (int i = 0; i < nameCount; ++i) {
        names << QUrl::fromLocalFile(
            state.range(0) == 0 ? image : dir.filePath(QStringLiteral("missing/IMG_%1.png").arg(i)));
    }
    auto fake = std::make_unique<FakePasteboard>();
    fake->replaceContent(PasteboardFileURLs::contentFor(names));
    Pasteboard::setGeneral(std::move(fake));
    // No history here: pinned images go nowhere else.
    PinWindowManager::shared().handOffs().addToHistory = [](const PointImage&) {};

    double longestGapMs = 0;
    double longestGapCpuMs = 0;
    for (auto _ : state) {
        ToastWindow::dismissForCaptureIfNeeded();
        MainThreadStalls::Watch watch;
        PinLauncher::pinSelectedImagesIfAvailable();
        const QDeadlineTimer done(120000);
        while (!ToastWindow::current() && !done.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        watch.stop();
        longestGapMs = std::max(longestGapMs, watch.longestMs());
        longestGapCpuMs = std::max(longestGapCpuMs, watch.longestCpuMs());
        state.PauseTiming();
        if (done.hasExpired()) {
            state.SkipWithError("no answer");
            break;
        }
        closeAll();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longestGapMs;
    state.counters["longest_gap_cpu_ms"] = longestGapCpuMs;
    Pasteboard::setGeneral(nullptr);
}
BENCHMARK(BM_PinCopiedFileNames)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
