// The history preview: from Space to a 5120 x 2880 screenshot shown large
// (the window at its final size, then the picture painted), and one arrow
// step to the next such screenshot.

#include "History/Preview/HistoryPreviewImageView.h"
#include "History/Preview/HistoryPreviewPanel.h"
#include "History/Preview/HistoryPreviewWindowController.h"
#include "support/historypanel/HistoryPanelTestStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Two 5K screenshots with enough detail that decoding them is real work.
HistoryPanelTestStore& screenshots()
{
    // Made on the first call, shared by both benchmarks and not deleted, so references and
    // pointers into it hold until the process ends.
    static HistoryPanelTestStore* env = [] {
        auto* store = new HistoryPanelTestStore;
        QImage image(5120, 2880, QImage::Format_RGB32);
        for (int i = 0; i < 2; ++i) {
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 5120, 2880);
            // Hues are 40 and 130 for the first picture, 190 and 280 for the second: clearly
            // different, and below the limit of 360.
            gradient.setColorAt(0, QColor::fromHsv(40 + i * 150, 120, 230));
            gradient.setColorAt(1, QColor::fromHsv(130 + i * 150, 200, 90));
            painter.fillRect(image.rect(), gradient);
            painter.setPen(Qt::white);
            painter.setFont(QFont("Sans", 30));
            for (int y = 0; y < 2880; y += 48) {
                painter.drawText(
                    20, y + 34, QStringLiteral("Line %1 of a large screenshot %2 with text").arg(y).arg(i));
            }
            // Ends painting before the image is saved; the next pass then starts a new painter on
            // the same image.
            painter.end();
            image.save(store->historyDir + QStringLiteral("/large-%1.png").arg(i), "PNG", 80);
        }
        store->store();
        return store;
    }();
    return *env;
}

// Passes pointers into env, which must therefore outlive any preview made with the result.
HistoryPreviewServices services(HistoryPanelTestStore& env)
{
    HistoryPreviewServices s;
    s.store = &env.store();
    s.pasteboard = &env.pasteboard;
    s.clock = &env.clock;
    s.pointer = &env.pointer;
    return s;
}

// The two stages to wait for: firstLook is reached when the view has a picture of either kind,
// fullPicture when it has the image itself.
enum class Shown { firstLook, fullPicture };

// Spins the event loop until the picture is in the view (a first look decoded
// at the window's size, or the picture itself), then paints the window once.
bool waitUntilPainted(HistoryPreviewWindowController& preview, Shown shown)
{
    QElapsedTimer timer;
    timer.start();
    // Sleeps between events rather than spinning: a spinning loop takes a
    // core from the decoders it waits for.
    QTimer wake;
    // Wakes the loop every 5 ms. Without it, WaitForMoreEvents could block for as long as no other
    // event came, and the 20 second limit would not be checked.
    wake.start(5);
    while (timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        HistoryPreviewImageView* view = preview.imageView();
        if (shown == Shown::firstLook ? view->hasPicture() : view->hasImage()) {
            // Paints synchronously, so the caller's clock includes the paint when this returns.
            preview.window()->grab();
            return true;
        }
    }
    return false;
}

// The three figures count from the same start, so each contains the one before it, and the last
// also includes the paint of the first look.
void BM_SpaceToLargeImage(benchmark::State& state)
{
    HistoryPanelTestStore& env = screenshots();
    const std::vector<HistoryEntry> entries = env.store().displayEntries();
    double sizedMs = 0;
    double paintedMs = 0;
    double fullMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto preview = std::make_unique<HistoryPreviewWindowController>(
            entries, entries.front(), [](const HistoryEntry&) {}, services(env));
        preview->show();
        // Read before this loop handles any events, so it covers only construction and show().
        sizedMs += double(timer.nsecsElapsed()) / 1e6;
        if (!waitUntilPainted(*preview, Shown::firstLook)) {
            state.SkipWithError("the picture never showed");
            return;
        }
        paintedMs += double(timer.nsecsElapsed()) / 1e6;
        if (!waitUntilPainted(*preview, Shown::fullPicture)) {
            state.SkipWithError("the full picture never showed");
            return;
        }
        fullMs += double(timer.nsecsElapsed()) / 1e6;
        // Closing is kept out of the benchmark's own time, and the events it leaves are handled
        // here so that they do not fall into the next pass.
        state.PauseTiming();
        preview->close();
        preview.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // The sums become averages per opening.
    state.counters["window_sized_ms"] = sizedMs / double(state.iterations());
    state.counters["image_painted_ms"] = paintedMs / double(state.iterations());
    state.counters["full_resolution_ms"] = fullMs / double(state.iterations());
}
BENCHMARK(BM_SpaceToLargeImage)->Unit(benchmark::kMillisecond)->Iterations(10);

// One window serves all the steps, so the figures hold no window construction.
void BM_ArrowStep(benchmark::State& state)
{
    HistoryPanelTestStore& env = screenshots();
    const std::vector<HistoryEntry> entries = env.store().displayEntries();
    HistoryPreviewWindowController preview(
        entries, entries.front(), [](const HistoryEntry&) {}, services(env));
    preview.show();
    // Lets the first picture finish loading, so that its decoding does not compete with the first
    // timed step.
    waitUntilPainted(preview, Shown::fullPicture);
    double paintedMs = 0;
    double fullMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        preview.move(1);
        if (!waitUntilPainted(preview, Shown::firstLook)) {
            state.SkipWithError("the picture never showed");
            return;
        }
        // Counted from just before move(), like the full figure below, which therefore includes
        // this one.
        paintedMs += double(timer.nsecsElapsed()) / 1e6;
        if (!waitUntilPainted(preview, Shown::fullPicture)) {
            state.SkipWithError("the full picture never showed");
            return;
        }
        fullMs += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["image_painted_ms"] = paintedMs / double(state.iterations());
    state.counters["full_resolution_ms"] = fullMs / double(state.iterations());
}
BENCHMARK(BM_ArrowStep)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
