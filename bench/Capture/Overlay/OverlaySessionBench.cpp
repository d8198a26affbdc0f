#include "Capture/Overlay/DefaultOverlaySessionServices.h"
#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Overlay/OverlayWindowController.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "support/TestSupport.h"
#include "support/overlay/RecordingEditWindowController.h"
#include "support/x11/X11TestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// From the trigger to the first overlay frame of the pointer's monitor: the
// panels come from the warm pool, both 3840x2160 snapshots are taken and
// drawn. The session is cancelled between iterations.
void triggerToFirstFrame(benchmark::State& state)
{
    TestSupport::X11TestServer server;
    if (!server.setMonitor("BenchPrimary", true, QRect(0, 0, 3840, 2160), server.firstOutput())
        || !server.setMonitor("BenchSecond", false, QRect(3840, 0, 3840, 2160), 0)
        || !TestSupport::waitUntil([] { return QGuiApplication::screens().size() == 2; })) {
        state.SkipWithError("the private X server needs a 7680x2160 screen");
        return;
    }
    // A desktop over both monitors: as on a running desktop, the server has
    // drawn every pixel of the screen before the first trigger.
    server.createWindow(QRect(0, 0, 7680, 2160), 0x2f5d8a);
    server.sync();
    // The program's own shared provider, pool and session services, warmed
    // as at start-up.
    auto backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
    ScreenSnapshotProvider::makeShared(backend);
    OverlayPanelPool::makeShared(backend);
    OverlayPanelPool& pool = OverlayPanelPool::shared();
    ScreenSnapshotProvider& provider = ScreenSnapshotProvider::shared();
    pool.prewarm(QGuiApplication::screens());
    provider.prewarm();
    if (!TestSupport::waitUntil([&] { return pool.pendingTimeoutCount() == 0 && provider.isWarm(); }, 10000)) {
        state.SkipWithError("the capture warm-up did not finish");
        return;
    }
    auto editors = std::make_shared<TestSupport::RecordingEditWindowController::Log>();
    DefaultOverlaySessionServices program;
    program.backend = backend;
    program.makeEditor = TestSupport::RecordingEditWindowController::factory(editors);

    for (auto _ : state) {
        // The trigger: services made, session made and activated.
        QElapsedTimer clock;
        clock.start();
        OverlaySessionServices services = program.make();
        bool presented = false;
        OverlayWindowController::Callbacks callbacks;
        callbacks.onFirstFramePresented = [&] { presented = true; };
        OverlayWindowController session(
            std::move(services), OverlayWindowController::PostCaptureAction::edit, std::nullopt, std::move(callbacks));
        session.activate();
        while (!presented && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!presented) {
            state.SkipWithError("no first frame within 5 s");
            break;
        }
        state.PauseTiming();
        session.cancel();
        // The pool warms its panels again before the next trigger.
        TestSupport::waitUntil([&] { return pool.pendingTimeoutCount() == 0; });
        QCoreApplication::processEvents();
        // What the running program's event loop does between triggers: the
        // views of recycled panels go, and with them their snapshots.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["goal_ms"] = 100;
}

} // namespace

BENCHMARK(triggerToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    if (qgetenv("VISTEL_PRIVATE_XVFB") != "1") {
        std::fprintf(stderr,
            "overlay_session_bench: run it on a private X server:\n"
            "  VISTEL_XVFB_SCREEN=7680x2160x24 scripts/xvfb %s\n",
            argv[0]);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
