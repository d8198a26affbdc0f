// The editor's tools on a 5120 x 2880 capture: one step of the beautify
// shadow slider during a drag, from the slider's mouse event to the repainted
// frame and shadow; and reading a QR code in the capture. Goals, on 8 cores:
// a slider step under 16 ms, the detection under 300 ms.
#include "Capture/Overlay/SelectionView.h"
#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/BeautifySubToolbar.h"
#include "Editor/Window/EditWindowController.h"
#include "Editor/Window/EditorScrollView.h"
#include "support/editor/FakeEditorShortcutHotkeys.h"
#include "Editor/Window/QRCodeDetector.h"
#include "Platform/BarcodeDetector.h"
#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "support/DesktopPictures.h"
#include "support/RunBenchmarks.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <thread>

namespace {

constexpr QSizeF kPoints(2560, 1440);

// The capture with a QR code of 6 pixels per module in one of its panels.
const PointImage& capture()
{
    static const PointImage image = [] {
        QImage pixels = DesktopPictures::scatteredBlocks();
        QTemporaryDir dir;
        const QString code = dir.filePath(QStringLiteral("code.png"));
        QProcess::execute(QStringLiteral("qrencode"),
            { "-o", code, "-s", "6", "-m", "2", QStringLiteral("https://example.invalid/benchmark") });
        QPainter painter(&pixels);
        painter.drawImage(QPoint(3100, 1700), QImage(code));
        return PointImage(pixels, kPoints);
    }();
    return image;
}

void BM_ShadowSliderStep(benchmark::State& state)
{
    FakeEditorShortcutHotkeys names;
    SelectionView host;
    host.resize(kPoints.toSize());
    host.setBackgroundSnapshot(capture());
    host.show();
    EditWindowControllerSetup setup;
    setup.captureRect = QRectF(QPointF(0, 0), kPoints);
    setup.screen = QGuiApplication::primaryScreen();
    setup.selectionViewRect = QRectF(QPointF(0, 0), kPoints);
    setup.selectionRect = setup.selectionViewRect;
    setup.hostSelectionView = &host;
    setup.preSnapshot = capture();
    host.updateSelectionRect(setup.selectionViewRect);
    EditorServices services;
    services.hotkeys = &names;
    services.displayID = [](const QScreen*) { return std::optional<quint32>(1); };
    EditWindowController editor(std::move(setup), services);
    editor.show();
    // The setting a previous run left may have turned it on already.
    if (!editor.isBeautifyActive()) {
        editor.activateBeautify();
    }
    HUDSlider* slider = editor.beautifySubToolbarView()->shadowSizeSlider();
    const QRectF track = slider->trackRect();
    const auto send = [slider](QEvent::Type type, double x) {
        const QPointF p(x, slider->height() / 2.0);
        QMouseEvent event(type, p, slider->mapToGlobal(p), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    send(QEvent::MouseButtonPress, track.left() + track.width() * 0.33);
    // One frame buffer, as the window's backing store would be.
    QImage frame(editor.canvasScrollView()->size(), QImage::Format_ARGB32_Premultiplied);
    bool wide = false;
    const bool moves = state.range(0) != 0;
    for (auto _ : state) {
        // 24 and 40 points, alternately.
        wide = !wide;
        if (moves) {
            send(QEvent::MouseMove, track.left() + track.width() * (wide ? 34.0 / 54 : 18.0 / 54));
        }
        editor.canvasScrollView()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    send(QEvent::MouseButtonRelease, track.left());
    state.counters["goal_ms"] = 16;
    editor.tearDown();
}
// Argument 0: the repaint alone, for comparison.
BENCHMARK(BM_ShadowSliderStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QRCodeDetection(benchmark::State& state)
{
    const auto detector = BarcodeDetector::make();
    std::size_t found = 0;
    for (auto _ : state) {
        found = QRCodeDetector::detect(*detector, capture().pixels).size();
    }
    state.counters["codes"] = static_cast<double>(found);
    state.counters["goal_ms"] = 300;
}
BENCHMARK(BM_QRCodeDetection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_OFFSCREEN_SCREEN", "2560x1440");
    UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>());
    QApplication app(argc, argv);
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
    return runBenchmarks(argc, argv);
}
