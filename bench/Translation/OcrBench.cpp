// Local text recognition of a 1920x1080 screenshot of text: a cold engine
// (models loaded in the timed region), a warm one, cancelling to idle, and the
// tesseract command line on the same image and languages for comparison,
// as it runs by default and on one thread.
#include "Platform/CancellationError.h"
#include "Platform/Linux/TesseractTextRecognizer.h"
#include "support/DesktopPictures.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <thread>

namespace {

const QImage& screenshot()
{
    static const QImage image = DesktopPictures::textColumns();
    return image;
}

long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_LocalOcrCold(benchmark::State& state)
{
    for (auto _ : state) {
        TesseractTextRecognizer recognizer;
        benchmark::DoNotOptimize(recognizer.recognize(screenshot(), CancellationToken()));
    }
    state.counters["peakRSS_MiB"] = double(peakResidentKiB()) / 1024.0;
}

// One recognizer for the warm runs, with every band's engine loaded.
TesseractTextRecognizer& warmRecognizer()
{
    static TesseractTextRecognizer* recognizer = [] {
        auto* loaded = new TesseractTextRecognizer;
        loaded->recognize(screenshot(), CancellationToken());
        return loaded;
    }();
    return *recognizer;
}

void BM_LocalOcrWarm(benchmark::State& state)
{
    TesseractTextRecognizer& recognizer = warmRecognizer();
    int lines = 0;
    for (auto _ : state) {
        lines = int(recognizer.recognize(screenshot(), CancellationToken()).size());
    }
    state.counters["lines"] = lines;
    state.counters["peakRSS_MiB"] = double(peakResidentKiB()) / 1024.0;
}

// From cancel() to the engine being free for the next recognition.
void BM_LocalOcrCancelToIdle(benchmark::State& state)
{
    TesseractTextRecognizer& recognizer = warmRecognizer();
    for (auto _ : state) {
        CancellationToken token;
        std::thread worker([&] {
            try {
                recognizer.recognize(screenshot(), token);
            } catch (const CancellationError&) {
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        QElapsedTimer timer;
        timer.start();
        token.cancel();
        recognizer.recognize(QImage(8, 8, QImage::Format_RGB32), CancellationToken());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        worker.join();
    }
}

// Argument 0: the command as it runs by default (the engine's own thread
// team); 1: with OMP_THREAD_LIMIT=1, one thread.
void BM_TesseractCommandLine(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screenshot.png"));
    screenshot().save(path);
    for (auto _ : state) {
        QProcess process;
        if (state.range(0) == 1) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
            process.setProcessEnvironment(environment);
        }
        process.start(QStringLiteral("tesseract"),
            { path, QStringLiteral("-"), QStringLiteral("-l"), TesseractTextRecognizer::defaultLanguages() });
        if (!process.waitForFinished(300000) || process.exitCode() != 0) {
            state.SkipWithError("the tesseract command failed");
            return;
        }
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
}

} // namespace

BENCHMARK(BM_LocalOcrCold)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LocalOcrWarm)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LocalOcrCancelToIdle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TesseractCommandLine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
