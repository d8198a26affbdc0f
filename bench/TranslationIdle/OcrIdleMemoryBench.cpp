// What local text recognition costs the tray program over time: the resident
// memory before the first recognition, at its peak, with the engines loaded,
// and once they were let go after the idle time; the time of a first
// recognition, of one right after it (sharing the loaded engines, as Retry,
// a pin's and the preview's do) and of one after the release. The idle time
// is shortened here (the program's is TesseractTextRecognizer::defaultIdleTime);
// what is freed does not depend on it.
#include "Platform/CancellationToken.h"
#include "Platform/Linux/TesseractTextRecognizer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kIdle = 2s;

// A 1920x1080 screenshot of two columns of text.
QImage screenshot()
{
    QImage canvas(1920, 1080, QImage::Format_RGB32);
    canvas.fill(QColor(250, 250, 250));
    QPainter painter(&canvas);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    const QStringList words = QStringLiteral("capture screen window region text recognition translate settings "
                                             "history editor annotation shortcut clipboard upload record pin")
                                  .split(QLatin1Char(' '));
    quint32 seed = 11;
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 36; ++row) {
            QStringList line;
            for (int w = 0; w < 9; ++w) {
                seed = seed * 1103515245u + 12345u;
                line.append(words[qsizetype((seed >> 8) % quint32(words.size()))]);
            }
            painter.drawText(40 + column * 960, 40 + row * 28, line.join(QLatin1Char(' ')));
        }
    }
    return canvas;
}

// The resident memory of the process now, in MiB.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Runs one recognition and samples the resident memory while it runs.
struct Sampled {
    double ms = 0;
    double peakMiB = 0;
};

Sampled recognize(TesseractTextRecognizer& recognizer, const QImage& image)
{
    std::atomic<bool> running { true };
    std::atomic<double> peak { residentMiB() };
    std::thread sampler([&] {
        while (running) {
            peak = std::max(peak.load(), residentMiB());
            std::this_thread::sleep_for(5ms);
        }
    });
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(recognizer.recognize(image, CancellationToken()));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    running = false;
    sampler.join();
    return { ms, std::max(peak.load(), residentMiB()) };
}

void BM_LocalOcrMemoryAcrossTheIdleTime(benchmark::State& state)
{
    const QImage image = screenshot();
    for (auto _ : state) {
        TesseractTextRecognizer recognizer(
            TesseractTextRecognizer::defaultLanguages(), TesseractTextRecognizer::defaultMaxBands(), nullptr, kIdle);
        const double before = residentMiB();
        const Sampled first = recognize(recognizer, image);
        const double loaded = residentMiB();
        const int engines = recognizer.loadedEngineCount();
        const Sampled inARow = recognize(recognizer, image);
        const int enginesInARow = recognizer.loadedEngineCount();

        const auto released = std::chrono::steady_clock::now() + kIdle + 30s;
        while (recognizer.loadedEngineCount() > 0 && std::chrono::steady_clock::now() < released) {
            std::this_thread::sleep_for(50ms);
        }
        const double after = residentMiB();
        const Sampled again = recognize(recognizer, image);

        state.counters["engines"] = engines;
        state.counters["engines_after_second"] = enginesInARow;
        state.counters["rss_before_MiB"] = before;
        state.counters["rss_peak_MiB"] = std::max(first.peakMiB, inARow.peakMiB);
        state.counters["rss_loaded_MiB"] = loaded;
        state.counters["rss_idle_MiB"] = after;
        state.counters["idle_minus_before_MiB"] = after - before;
        state.counters["first_ms"] = first.ms;
        state.counters["in_a_row_ms"] = inARow.ms;
        state.counters["after_release_ms"] = again.ms;
    }
}

} // namespace

BENCHMARK(BM_LocalOcrMemoryAcrossTheIdleTime)->Unit(benchmark::kMillisecond)->Iterations(1);
