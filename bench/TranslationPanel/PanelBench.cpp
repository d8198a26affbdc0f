// The recognition panel's hot paths: painting the line overlay while a drag
// changes the selection, and seven translations streaming at full speed.
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "Translation/Panel/TranslationResultView.h"
#include "support/MainThreadStalls.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr QSize kView(1600, 1000);

// 100 lines of 20 words each over a 1600 x 1000 image.
QList<RecognizedTextLine> twoThousandWords()
{
    QList<RecognizedTextLine> lines;
    for (int l = 0; l < 100; ++l) {
        RecognizedTextLine line;
        const double y = 1.0 - (l + 1) * 0.0098;
        for (int w = 0; w < 20; ++w) {
            const QRectF box(0.02 + w * 0.048, y, 0.04, 0.008);
            line.tokens.append({ QStringLiteral("word%1").arg(w), box });
            line.boundingBox = line.boundingBox.isNull() ? box : line.boundingBox.united(box);
        }
        line.text = QStringLiteral("line %1").arg(l);
        lines.append(line);
    }
    return lines;
}

void sendMouse(QWidget& view, QEvent::Type type, QPointF widgetPoint)
{
    QMouseEvent event(type, widgetPoint, view.mapToGlobal(widgetPoint), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

// One step of a drag (the selection follows the pointer) and the paint it
// asks for; move_ms is the part spent following the pointer.
void BM_OverlayPaintDuringDrag(benchmark::State& state)
{
    OCRLineSelectionOverlayView view { QSizeF(kView) };
    view.resize(kView);
    view.setShowsLineBoxes(true);
    view.setLines(twoThousandWords());
    QImage target(kView, QImage::Format_ARGB32_Premultiplied);
    // The overlay shows before the drag starts: its first paint, which draws
    // the dim and the plates once, is counted apart.
    QElapsedTimer firstPaint;
    firstPaint.start();
    view.render(&target);
    state.counters["first_paint_ms"] = firstPaint.nsecsElapsed() / 1e6;
    sendMouse(view, QEvent::MouseButtonPress, QPointF(40, 15));
    int step = 0;
    double slowestMs = 0;
    double moveMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double y = 20 + (step++ % 90) * 10;
        sendMouse(view, QEvent::MouseMove, QPointF(1500, y));
        moveMs += timer.nsecsElapsed() / 1e6;
        target.fill(Qt::white);
        view.render(&target);
        slowestMs = std::max(slowestMs, timer.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(target.constBits());
    }
    sendMouse(view, QEvent::MouseButtonRelease, QPointF(1500, 500));
    state.counters["slowest_ms"] = slowestMs;
    state.counters["move_ms"] = moveMs / state.iterations();
    state.counters["words"] = 2000;
}
BENCHMARK(BM_OverlayPaintDuringDrag)->Unit(benchmark::kMillisecond)->Iterations(300);

struct Stretches {
    double longestMs = 0;
    double longestCpuMs = 0;
};

// Seven providers each streaming 20,000 characters in 100-character chunks
// as fast as they can, into a visible panel, until the last card is complete
// and repainted. longest_busy_ms is the longest time the main thread did not
// answer a 2 ms heartbeat; longest_busy_cpu_ms the most processor time it
// spent between two beats, which a loaded machine does not inflate.
void BM_SevenStreams(benchmark::State& state)
{
    constexpr int kStreams = 7;
    constexpr int kChunks = 200;
    const QString chunk = QString(QStringLiteral("lorem ipsum ")).repeated(9).left(99) + QLatin1Char(' ');
    auto runOnce = [&]() -> std::optional<Stretches> {
        OCRTranslatePanelServices services;
        services.recognize
            = [](const QImage&, const CancellationToken&) { return OCRResult(QString(), {}, OCRProviderKind::apple); };
        services.usableKinds = [] {
            return QList<TranslationProviderKind> { TranslationProviderKind::openai, TranslationProviderKind::deepseek,
                TranslationProviderKind::deepl, TranslationProviderKind::deeplx, TranslationProviderKind::custom,
                TranslationProviderKind::claude, TranslationProviderKind::apple };
        };
        // The producers start together once the panel stands and the heartbeat runs.
        auto go = std::make_shared<std::atomic<bool>>(false);
        services.streamTranslation = [chunk, go](const QString&, TranslationLanguage, TranslationProviderKind,
                                         AppleTranslationSessionProviding*) {
            return std::make_unique<TranslationStream>(
                [chunk, go](const TranslationStream::Yield& yield, const CancellationToken& token) {
                    while (!go->load() && !token.isCancelled()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    for (int i = 0; i < kChunks && !token.isCancelled(); ++i) {
                        yield(chunk);
                    }
                });
        };
        services.automaticTarget = [](const QString&, TranslationLanguage preferred) { return preferred; };
        services.makeSpeaker = [] { return std::unique_ptr<SpeechSynthesizer>(); };

        QPointer<OCRTranslatePanel> panel
            = OCRTranslatePanel::presentTextTranslation(QStringLiteral("Translate this paragraph."), nullptr, services);
        while (!panel || panel->translationResultViews().size() != kStreams) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        QCoreApplication::processEvents();
        MainThreadStalls::Watch watch;
        go->store(true);
        auto allDone = [&] {
            if (!panel || panel->translationResultViews().size() != kStreams) {
                return false;
            }
            for (TranslationResultView* view : panel->translationResultViews()) {
                if (view->shownText().size() != kChunks * chunk.size() || !view->copyButton()->isEnabled()) {
                    return false;
                }
            }
            return true;
        };
        QElapsedTimer deadline;
        deadline.start();
        while (!allDone() && deadline.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        // The relayout and repaint that follow the last text count too.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 150) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        watch.stop();
        const Stretches stretches { watch.longestMs(), watch.longestCpuMs() };
        const bool finished = allDone();
        panel->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return finished ? std::optional(stretches) : std::nullopt;
    };
    // The first run loads fonts and plugins; it is not what streaming costs.
    runOnce();
    Stretches worst;
    for (auto _ : state) {
        const std::optional<Stretches> run = runOnce();
        if (!run) {
            state.SkipWithError("the streams did not finish");
            return;
        }
        worst.longestMs = std::max(worst.longestMs, run->longestMs);
        worst.longestCpuMs = std::max(worst.longestCpuMs, run->longestCpuMs);
    }
    state.counters["longest_busy_ms"] = worst.longestMs;
    state.counters["longest_busy_cpu_ms"] = worst.longestCpuMs;
    state.counters["characters"] = double(kStreams) * kChunks * chunk.size();
}
BENCHMARK(BM_SevenStreams)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
