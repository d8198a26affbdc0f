#include "Platform/X11/X11CaptureBackend.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// A private X server large enough for a 4K display; never the user's own.
class PrivateXvfb {
public:
    bool start()
    {
        for (int n = 151; n < 200; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                continue;
            }
            display_ = QStringLiteral(":%1").arg(n);
            break;
        }
        if (display_.isEmpty()) {
            return false;
        }
        process_.start(QStringLiteral("Xvfb"),
            { display_, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("3840x2160x24"),
                QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("+extension"), QStringLiteral("MIT-SHM") });
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            X11CaptureBackend probe({ display_.toUtf8(), X11CaptureBackend::GrabMethod::automatic, 1.0 });
            if (probe.isConnected()) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }
    ~PrivateXvfb()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
    }
    QByteArray display() const { return display_.toUtf8(); }

private:
    QString display_;
    QProcess process_;
};

PrivateXvfb* server = nullptr;

void captureDisplay(benchmark::State& state, X11CaptureBackend::GrabMethod method)
{
    X11CaptureBackend backend({ server->display(), method, 1.0 });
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

} // namespace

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
    PrivateXvfb xvfb;
    if (!xvfb.start()) {
        std::fprintf(stderr, "capture_bench: could not start Xvfb\n");
        return 1;
    }
    server = &xvfb;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
