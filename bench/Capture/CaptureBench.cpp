#include "Platform/X11/X11CaptureBackend.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The display of the private Xvfb that scripts/xvfb started; never the user's own.
QByteArray display;

void captureDisplay(benchmark::State& state, X11CaptureBackend::GrabMethod method)
{
    X11CaptureBackend backend({ display, method, 1.0 });
    if (!backend.isConnected()) {
        state.SkipWithError("no X server");
        return;
    }
    const QRect rect(0, 0, int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QImage image = backend.grabRoot(rect);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rect.width() * rect.height() * 4);
    state.SetLabel(backend.usesSharedMemory() ? "MIT-SHM" : "GetImage");
}

// What a one-shot command pays: a new connection, a fresh buffer, the grab,
// and every pixel read once (as an encoder would).
void firstGrab(benchmark::State& state, X11CaptureBackend::GrabMethod method)
{
    const QRect rect(0, 0, int(state.range(0)), int(state.range(1)));
    // A server whose last client leaves resets itself (and recompiles its
    // keymap) before the next one: with one connection held, no run pays that.
    X11CaptureBackend keeper({ display, method, 1.0 });
    for (auto _ : state) {
        X11CaptureBackend backend({ display, method, 1.0 });
        if (!backend.isConnected()) {
            state.SkipWithError("no X server");
            return;
        }
        const QImage image = backend.grabRoot(rect);
        quint32 all = 0xffffffffu;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                all &= row[x];
            }
        }
        benchmark::DoNotOptimize(all);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rect.width() * rect.height() * 4);
}

} // namespace

BENCHMARK_CAPTURE(firstGrab, shm, X11CaptureBackend::GrabMethod::sharedMemory)
    ->Args({ 3840, 2160 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(firstGrab, getImage, X11CaptureBackend::GrabMethod::getImage)
    ->Args({ 3840, 2160 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(captureDisplay, shm, X11CaptureBackend::GrabMethod::sharedMemory)
    ->Args({ 1920, 1080 })
    ->Args({ 3840, 2160 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(captureDisplay, getImage, X11CaptureBackend::GrabMethod::getImage)
    ->Args({ 1920, 1080 })
    ->Args({ 3840, 2160 })
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qgetenv("VISTEL_PRIVATE_XVFB") != "1") {
        std::fprintf(stderr,
            "capture_bench: run it on a private X server:\n"
            "  VISTEL_XVFB_SCREEN=3840x2160x24 scripts/xvfb %s\n",
            argv[0]);
        return 1;
    }
    display = qgetenv("DISPLAY");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
