// The history panel: from the hot key to the first painted dialog with 30
// screenshots of 3840 x 2160 (previews cached, and cold), and the processor
// time the notch island's 35 ms pointer sampler costs while nothing happens.

#include "History/Panel/HistoryFloatingPanel.h"
#include "History/Panel/HistoryNotchWindowController.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "History/Panel/HistoryPanelController.h"
#include "History/Panel/HistoryPanelScrollView.h"
#include "History/Panel/HistoryPanelTileView.h"
#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/UserDefaults.h"
#include "Utilities/Defaults.h"
#include "support/historypanel/HistoryPanelTestStore.h"
#include "support/RunBenchmarks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Thirty 4K screenshots with enough detail that decoding them is real work.
HistoryPanelTestStore& screenshots()
{
    static HistoryPanelTestStore* env = [] {
        auto* store = new HistoryPanelTestStore;
        QImage image(3840, 2160, QImage::Format_RGB32);
        for (int i = 0; i < 30; ++i) {
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 3840, 2160);
            gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 120, 230));
            gradient.setColorAt(1, QColor::fromHsv((i * 37 + 90) % 360, 200, 90));
            painter.fillRect(image.rect(), gradient);
            painter.setPen(Qt::white);
            painter.setFont(QFont("Sans", 28));
            for (int y = 0; y < 2160; y += 44) {
                painter.drawText(
                    20, y + 30, QStringLiteral("Line %1 of screenshot %2 with some window text").arg(y).arg(i));
            }
            painter.end();
            const QString path = store->historyDir + QStringLiteral("/shot-%1.png").arg(i, 2, 10, QChar('0'));
            image.save(path, "PNG", 80);
        }
        store->store();
        return store;
    }();
    return *env;
}

// Spins the event loop until the dialog's tiles in view all show their thumbnails.
bool waitForVisibleThumbnails(HistoryPanelController& controller)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        HistoryPanelContentView* content = controller.dialogContentView();
        if (!content || !content->hasLoadedEntries()) {
            continue;
        }
        const auto tiles = content->visibleTiles();
        const bool ready = !tiles.empty() && std::all_of(tiles.begin(), tiles.end(), [](HistoryPanelTileView* tile) {
            return !tile->previewImage().isNull();
        });
        if (ready) {
            controller.dialogPanel()->grab(); // the first paint
            return true;
        }
    }
    return false;
}

void toggleToFirstPaint(benchmark::State& state, bool warm)
{
    HistoryPanelTestStore& env = screenshots();
    Defaults::setHistoryCacheEnabled(true);
    auto controller = std::make_unique<HistoryPanelController>([](const HistoryEntry&) {}, env.services());
    if (warm) {
        controller->toggleFromUserRequest(true);
        waitForVisibleThumbnails(*controller);
        controller->toggleFromUserRequest(true);
    }
    for (auto _ : state) {
        if (!warm) {
            // A loader with an empty cache: every thumbnail is decoded again.
            state.PauseTiming();
            controller.reset();
            env.previews->waitUntilIdle();
            env.previews = std::make_unique<HistoryImagePreviewLoader>();
            controller = std::make_unique<HistoryPanelController>([](const HistoryEntry&) {}, env.services());
            QCoreApplication::processEvents();
            env.previews->waitUntilIdle();
            state.ResumeTiming();
        }
        controller->toggleFromUserRequest(true);
        if (!waitForVisibleThumbnails(*controller)) {
            state.SkipWithError("the thumbnails never showed");
            return;
        }
        state.PauseTiming();
        controller->toggleFromUserRequest(true);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_ToggleToFirstPaintWarm(benchmark::State& state)
{
    toggleToFirstPaint(state, true);
}
BENCHMARK(BM_ToggleToFirstPaintWarm)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ToggleToFirstPaintCold(benchmark::State& state)
{
    toggleToFirstPaint(state, false);
}
BENCHMARK(BM_ToggleToFirstPaintCold)->Unit(benchmark::kMillisecond)->Iterations(5);

double cpuSeconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// 1,000 entries of every kind: small screenshots, colours, texts and file lists.
HistoryPanelTestStore& mixedHistory()
{
    static HistoryPanelTestStore* env = [] {
        auto* store = new HistoryPanelTestStore;
        // Favourites, so that the store's retention keeps all of them.
        for (int i = 0; i < 1000; ++i) {
            QString path;
            switch (i % 4) {
            case 0:
                path = store->addImage(QStringLiteral("shot-%1.png").arg(i, 4, 10, QChar('0')), QSize(640, 400), i,
                    QColor::fromHsv(i % 360, 160, 200));
                break;
            case 1:
                path = store->addColor(QStringLiteral("#%1").arg(i * 2654435761u % 0xffffff, 6, 16, QChar('0')), i);
                break;
            case 2:
                path = store->addText(QStringLiteral("Clipboard text number %1 with a few more words in it").arg(i), i);
                break;
            default:
                // A picture the image reader takes whatever its name says (Qt writes no GIF).
                path = store->addImage(QStringLiteral("anim-%1.gif").arg(i, 4, 10, QChar('0')), QSize(320, 240), i,
                    QColor::fromHsv((i * 7) % 360, 200, 220));
                break;
            }
            store->markFavorite(path);
        }
        store->store();
        return store;
    }();
    return *env;
}

// Scrolling the whole strip one step (40 points) a frame, each frame painted;
// the slowest frame is the figure that counts (goal: 16 ms).
void BM_ScrollThousandMixedEntries(benchmark::State& state)
{
    HistoryPanelTestStore& env = mixedHistory();
    HistoryPanelContentView view(
        HistoryPanelPresentation::dialog, [] {}, [](bool) {}, [](const HistoryEntry&) {}, env.services());
    view.resize(1008, 222);
    view.show();
    view.setActive(true);
    while (!view.hasLoadedEntries()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // A scroll repaints the strip; the header above it stays as it is.
    QImage frame(view.scrollView()->size(), QImage::Format_ARGB32_Premultiplied);
    // Wall time per frame, and the main thread's processor time per frame: on
    // a loaded machine the wall time also holds the time the thread waited
    // for a core.
    std::vector<double> frameMs;
    std::vector<double> frameCpuMs;
    for (auto _ : state) {
        view.scrollView()->scrollToX(0);
        QCoreApplication::processEvents();
        double x = 0;
        while (x < view.collectionView()->contentWidth()) {
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            x += 40;
            view.scrollView()->scrollToX(x);
            QCoreApplication::processEvents();
            view.scrollView()->render(&frame);
            frameCpuMs.push_back((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart) * 1000);
            frameMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(frameMs.begin(), frameMs.end());
    std::sort(frameCpuMs.begin(), frameCpuMs.end());
    state.counters["frames"] = static_cast<double>(frameMs.size());
    state.counters["median_frame_ms"] = frameMs[frameMs.size() / 2];
    state.counters["p99_frame_ms"] = frameMs[frameMs.size() * 99 / 100];
    state.counters["slowest_frame_ms"] = frameMs.back();
    state.counters["frames_over_16ms"]
        = static_cast<double>(frameMs.end() - std::upper_bound(frameMs.begin(), frameMs.end(), 16.0));
    state.counters["slowest_frame_cpu_ms"] = frameCpuMs.back();
    state.counters["frames_over_16ms_cpu"]
        = static_cast<double>(frameCpuMs.end() - std::upper_bound(frameCpuMs.begin(), frameCpuMs.end(), 16.0));
    state.counters["rendered_tiles"] = view.renderedEntryCount();
}
BENCHMARK(BM_ScrollThousandMixedEntries)->Unit(benchmark::kMillisecond)->Iterations(1);

struct IdleCpu {
    double processPercent;
    double mainThreadPercent;
};

// Processor time over three seconds of the event loop, as shares of one
// core: of the whole process, and of the main thread, where the sampler runs
// (the process's share also holds the thumbnail decoders still at work).
IdleCpu idleLoopCpu()
{
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    // The event loop sleeps between timer events, as in the program.
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    return { 100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / seconds,
        100.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart) / seconds };
}

void reportIdleCpu(benchmark::State& state)
{
    const IdleCpu cpu = idleLoopCpu();
    state.counters["cpu_percent_of_a_core"] = cpu.processPercent;
    state.counters["main_thread_cpu_percent"] = cpu.mainThreadPercent;
}

// The loop alone: what the process costs without an island.
void BM_IdleLoopCpu(benchmark::State& state)
{
    for (auto _ : state) {
        reportIdleCpu(state);
    }
}
BENCHMARK(BM_IdleLoopCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

// The collapsed island on the real clock, the pointer resting elsewhere.
void BM_NotchSamplerIdleCpu(benchmark::State& state)
{
    HistoryPanelTestStore& env = screenshots();
    Defaults::setHistoryCacheEnabled(true);
    HistoryPanelServices services = env.services();
    services.clock = &HistoryPanelClock::system();
    HistoryNotchWindowController notch([](const HistoryEntry&) {}, services);
    // The island's panel warms its first thumbnails when it is made; that is not the sampler's cost.
    for (int i = 0; i < 50; ++i) {
        env.previews->waitUntilIdle();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    for (auto _ : state) {
        reportIdleCpu(state);
    }
}
BENCHMARK(BM_NotchSamplerIdleCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

// One step of the sampler with the pointer away from the island: what each
// of its 28 wake-ups a second does besides waking up.
void BM_NotchSamplerStep(benchmark::State& state)
{
    HistoryPanelTestStore& env = screenshots();
    Defaults::setHistoryCacheEnabled(true);
    HistoryNotchWindowController notch([](const HistoryEntry&) {}, env.services());
    for (auto _ : state) {
        notch.handleMouseMove();
    }
}
BENCHMARK(BM_NotchSamplerStep);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>());
    return runBenchmarks(argc, argv);
}
