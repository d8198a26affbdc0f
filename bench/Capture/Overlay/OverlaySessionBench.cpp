#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Overlay/OverlayWindowController.h"
#include "Capture/Screen/CaptureScreen.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Capture/Screen/WindowCaptureSource.h"
#include "Platform/InMemoryUserDefaults.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "UI/FloatingWindowStack.h"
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

// From activate() to the first overlay frame of the pointer's monitor: the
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
    auto backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
    ScreenSnapshotProvider provider(backend);
    OverlayPanelPool pool(OverlayPanelPool::Options {
        [backend](const QScreen* screen) {
            return CaptureScreen::from(screen, backend->shareableContent(ContentListingOptions { true, true }))
                .displayID;
        },
        [] { return QGuiApplication::screens(); },
        5000,
    });
    pool.prewarm(QGuiApplication::screens());
    provider.prewarm();
    TestSupport::waitUntil([&] { return pool.pendingTimeoutCount() == 0; });
    auto editors = std::make_shared<TestSupport::RecordingEditWindowController::Log>();

    for (auto _ : state) {
        OverlaySessionServices services;
        services.snapshotProvider = &provider;
        services.panelPool = &pool;
        services.displayID = [&pool](const QScreen* screen) { return pool.displayID(screen); };
        const auto levels = FloatingWindowStack::shared().levelsByWindowID();
        services.windowSnapshotLoader
            = [backend, levels](double area) { return WindowDetector::snapshot(area, *backend, levels); };
        services.windowImageLoader = WindowCaptureSource::create(backend)->makeLoader();
        services.makeEditor = TestSupport::RecordingEditWindowController::factory(editors);
        bool presented = false;
        OverlayWindowController::Callbacks callbacks;
        callbacks.onFirstFramePresented = [&] { presented = true; };

        QElapsedTimer clock;
        clock.start();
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
