// The editor over a 5K capture: opening it to its first painted frame,
// confirming it with 50 annotations (flatten, original-quality PNG and TIFF,
// clipboard write) and dragging a beautified selection. Goals, on 8 cores:
// open under 150 ms, confirm under 1 s, a drag step under 50 ms.
#include "Clipboard/ClipboardManager.h"
#include "Capture/Overlay/SelectionView.h"
#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/EditWindowController.h"
#include "support/editor/FakeEditorShortcutHotkeys.h"
#include "ImageOutput/ImageOutputEncoder.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/Fakes/FakeWorkspace.h"
#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Utilities/Defaults.h"
#include "support/RunBenchmarks.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <thread>

namespace {

// Exactly twice kPoints in each direction, so the capture has 2 pixels per point. The two sizes
// have to change together, and with them the offscreen screen size set in main, which equals
// kPoints.
constexpr QSize kPixels(5120, 2880);
constexpr QSizeF kPoints(2560, 1440);

// A busy desktop: gradient, panels and lines of text.
const PointImage& capture()
{
    // Drawn on the first call and then shared by reference. The benchmarks first ask for it before
    // their timed loops, so the drawing stays out of their figures.
    static const PointImage image = [] {
        QImage pixels(kPixels, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&pixels);
        QLinearGradient gradient(0, 0, kPixels.width(), kPixels.height());
        gradient.setColorAt(0, QColor(40, 80, 140));
        gradient.setColorAt(1, QColor(200, 150, 110));
        painter.fillRect(pixels.rect(), gradient);
        QFont font = painter.font();
        font.setPixelSize(26);
        painter.setFont(font);
        // Panels start 780 px apart and are 720 wide, which leaves gaps of 60. The last starts at
        // 200 + 5 * 780 = 4100 and ends at 4820, inside the 5120 px width. Odd panels sit 600 px
        // lower.
        for (int panel = 0; panel < 6; ++panel) {
            const QRect box(200 + panel * 780, 300 + (panel % 2) * 600, 720, 1500);
            painter.fillRect(box, QColor(248, 248, 250));
            // y is the text's baseline. In a panel with its top at 300 it runs from 360 in steps
            // of 44 while below 1759, which gives 32 lines. The number in the text makes each line
            // of a panel different.
            for (int y = box.top() + 60; y < box.bottom() - 40; y += 44) {
                painter.drawText(box.left() + 40, y, QStringLiteral("Status report %1: all systems nominal").arg(y));
            }
        }
        return PointImage(pixels, kPoints);
    }();
    return image;
}

struct Editor {
    FakeEditorShortcutHotkeys names;
    FakeWorkspace workspace;
    SelectionView host;
    // Declared after the fakes and the host it is given pointers to, so it is destroyed before
    // them. Null until open() is called.
    std::unique_ptr<EditWindowController> controller;
    // Filled by the onComplete callback that open() installs.
    std::optional<PointImage> result;

    Editor()
    {
        host.resize(kPoints.toSize());
        host.setBackgroundSnapshot(capture());
        host.show();
    }

    // Replaces the controller with a new one over the same host, so the host's own construction is
    // not part of an opening.
    void open()
    {
        EditWindowControllerSetup setup;
        setup.captureRect = QRectF(QPointF(0, 0), kPoints);
        setup.screen = QGuiApplication::primaryScreen();
        setup.selectionViewRect = QRectF(QPointF(0, 0), kPoints);
        setup.selectionRect = setup.selectionViewRect;
        setup.hostSelectionView = &host;
        setup.preSnapshot = capture();
        // Captures this, so the Editor must stay at its address for as long as the controller may
        // call back.
        setup.onComplete = [this](std::optional<PointImage> image) { result = std::move(image); };
        // Has to come before the next statement, which moves setup away.
        host.updateSelectionRect(setup.selectionViewRect);
        controller = std::make_unique<EditWindowController>(std::move(setup),
            EditorServices { &names, &workspace, [](const QScreen*) { return std::optional<quint32>(1); } });
        controller->show();
    }

    // Adds the annotations without simulated mouse input: it takes the canvas's state, appends to
    // it and restores the whole. Needs open() first, since it goes through the controller.
    void annotate(int count)
    {
        EditCanvasRestorableState state = controller->canvasView()->restorableState();
        for (int i = 0; i < count; ++i) {
            // A grid of ten columns. With a count of 50 the last item, i = 49, is an arrow from
            // (2200, 1100) to (2360, 1200), still inside the 2560 x 1440 canvas.
            const double x = 40 + (i % 10) * 240;
            const double y = 60 + (i / 10) * 260;
            switch (i % 3) {
            case 0:
                state.annotations.push_back(std::make_shared<RectAnnotation>(QRectF(x, y, 180, 120), QColor(Qt::red), 4,
                    ShapeFillMode::none, ShapeStrokeStyle::standard, RoughShapeStyle {}));
                break;
            case 1:
                state.annotations.push_back(std::make_shared<ArrowAnnotation>(
                    QPointF(x, y), QPointF(x + 160, y + 100), QColor(Qt::blue), 6, ArrowStyle::tapered));
                break;
            default:
                state.annotations.push_back(std::make_shared<TextAnnotation>(
                    QStringLiteral("Note %1").arg(i), QPointF(x, y), QColor(Qt::black), 24.0));
                break;
            }
        }
        controller->canvasView()->restoreState(state);
    }
};

// The host is built once, before the loop. Each timed pass makes a controller, shows it and paints
// the host.
void BM_OpenToFirstFrame(benchmark::State& state)
{
    Editor editor;
    for (auto _ : state) {
        editor.open();
        // Everything the display shows, painted: the frozen capture, canvas and strips.
        benchmark::DoNotOptimize(editor.host.grab());
        // Closing is not part of the figure, but it must happen in each pass so that the next one
        // opens from a host without an editor.
        state.PauseTiming();
        editor.controller->tearDown();
        editor.controller.reset();
        state.ResumeTiming();
    }
    // Only reported beside the measured time; this function does not compare the two.
    state.counters["goal_ms"] = 150;
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening and annotating run with the clock paused. The timed part is the whole chain from
// confirm() to the clipboard write, on a fresh editor each time, because confirming ends the edit.
void BM_ConfirmWithFiftyAnnotations(benchmark::State& state)
{
    Editor editor;
    FakePasteboard pasteboard;
    for (auto _ : state) {
        state.PauseTiming();
        editor.open();
        editor.annotate(50);
        state.ResumeTiming();
        editor.controller->confirm();
        // Relies on confirm() having called onComplete by the time it returns, since that callback
        // is what sets the result read here.
        const auto source = ImageOutputSource::fromImage(*editor.result);
        const EncodedImageOutput encoded = ImageOutputEncoder::encode(*source, ScreenshotImageQuality::original);
        const QByteArray tiff = ImageOutputEncoder::encodeImage(
            source->cgImage, ImageOutputEncoder::TypeIdentifier::tiff, source->pointSize);
        ClipboardManager::copyImageToClipboard(encoded.data, tiff, pasteboard);
        state.PauseTiming();
        editor.controller.reset();
        state.ResumeTiming();
    }
    state.counters["goal_ms"] = 1000;
}
// The compositing share of the confirm figure. Nothing is confirmed here, so one editor with its
// 50 annotations serves all the iterations.
void BM_FlattenOnly(benchmark::State& state)
{
    Editor editor;
    editor.open();
    editor.annotate(50);
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.controller->currentCompositeImage());
    }
}
BENCHMARK(BM_FlattenOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The encoding share, measured on the bare capture instead of an annotated composite. The source
// is prepared outside the loop.
void BM_EncodeOnly(benchmark::State& state)
{
    const auto source = ImageOutputSource::fromImage(capture());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ImageOutputEncoder::encode(*source, ScreenshotImageQuality::original));
    }
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TiffOnly(benchmark::State& state)
{
    const auto source = ImageOutputSource::fromImage(capture());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ImageOutputEncoder::encodeImage(
            source->cgImage, ImageOutputEncoder::TypeIdentifier::tiff, source->pointSize));
    }
}
// A fixed count, so the library does not repeat this slow step until its minimum time is reached.
BENCHMARK(BM_TiffOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK(BM_ConfirmWithFiftyAnnotations)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One step of dragging a beautified 1600 x 1000 pt selection over the 5K
// capture: the new crop framed and the editor painted, averaged over a
// drag of a few seconds. Goal: under 50 ms.
void BM_BeautifiedSelectionMoveStep(benchmark::State& state)
{
    // Set before the editor opens, so that it can start beautified, and set back at the end
    // because the defaults are shared by the whole process.
    Defaults::setLastBeautifyEnabled(true);
    Editor editor;
    editor.open();
    // The third rectangle passed to updateLayout measures y from the bottom edge: the selection
    // spans 200 to 1200 from the top, so its y there is 1440 - 1200 = 240.
    const QRectF start(400, 200, 1600, 1000);
    // The first frame casts the shadow; the drag's steps keep it.
    editor.controller->updateLayout(
        start, start, QRectF(start.x(), kPoints.height() - start.bottom(), start.width(), start.height()));
    benchmark::DoNotOptimize(editor.host.grab());
    int step = 0;
    for (auto _ : state) {
        // Alternates between x = 401 and x = 400, starting with 401, so every step differs from
        // the layout before it while the size stays the same.
        const QRectF view = start.translated(step % 2 == 0 ? 1 : 0, 0);
        const QRectF capture(view.x(), kPoints.height() - view.bottom(), view.width(), view.height());
        ++step;
        editor.controller->updateLayout(view, view, capture);
        benchmark::DoNotOptimize(editor.host.grab());
    }
    state.counters["goal_ms"] = 50;
    Defaults::setLastBeautifyEnabled(false);
}
BENCHMARK(BM_BeautifiedSelectionMoveStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    // Both variables must be set before the QApplication is constructed, because that is when Qt
    // loads its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_OFFSCREEN_SCREEN", "2560x1440");
    // Keeps the settings in memory, so a run neither depends on nor changes those saved on the
    // machine.
    UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>());
    QApplication app(argc, argv);
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
    return runBenchmarks(argc, argv);
}
