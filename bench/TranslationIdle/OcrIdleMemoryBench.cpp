// What local text recognition costs the tray program over time: the resident
// memory before the first recognition, at its peak, with the engines loaded,
// and once they were let go after the idle time; the time of a first
// recognition, of one right after it (sharing the loaded engines, as Retry,
// a pin's and the preview's do) and of one after the release. The idle time
// is shortened here (the program's is TesseractTextRecognizer::defaultIdleTime);
// what is freed does not depend on it.
#include "Platform/CancellationToken.h"
#include "Platform/Linux/TesseractTextRecognizer.h"
#include "support/DesktopPictures.h"
#include "support/ProcessMemory.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kIdle = 2s;

// Runs one recognition and samples the resident memory while it runs.
struct Sampled {
    double ms = 0;
    double peakMiB = 0;
};

Sampled recognize(TesseractTextRecognizer& recognizer, const QImage& image)
{
    std::atomic<bool> running { true };
    std::atomic<double> peak { ProcessMemory::statusMiB("VmRSS") };
    std::thread sampler([&] {
        while (running) {
            peak = std::max(peak.load(), ProcessMemory::statusMiB("VmRSS"));
            std::this_thread::sleep_for(5ms);
        }
    });
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(recognizer.recognize(image, CancellationToken()));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    running = false;
    sampler.join();
    return { ms, std::max(peak.load(), ProcessMemory::statusMiB("VmRSS")) };
}

void BM_LocalOcrMemoryAcrossTheIdleTime(benchmark::State& state)
{
    const QImage image = DesktopPictures::textColumns();
    for (auto _ : state) {
        TesseractTextRecognizer recognizer(
            TesseractTextRecognizer::defaultLanguages(), TesseractTextRecognizer::defaultMaxBands(), nullptr, kIdle);
        const double before = ProcessMemory::statusMiB("VmRSS");
        const Sampled first = recognize(recognizer, image);
        const double loaded = ProcessMemory::statusMiB("VmRSS");
        const int engines = recognizer.loadedEngineCount();
        const Sampled inARow = recognize(recognizer, image);
        const int enginesInARow = recognizer.loadedEngineCount();

        const auto released = std::chrono::steady_clock::now() + kIdle + 30s;
        while (recognizer.loadedEngineCount() > 0 && std::chrono::steady_clock::now() < released) {
            std::this_thread::sleep_for(50ms);
        }
        const double after = ProcessMemory::statusMiB("VmRSS");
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
