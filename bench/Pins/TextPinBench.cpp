// Text pins of a large clipboard text, as when a log file is copied from an
// editor: 3, 30 and 300 MB of log lines, held by this program or by another
// one (xclip, under an X server). Measured from the pin request to the card
// drawn (another program's text is read off the interface thread, which the
// measure waits for), and the peak resident memory above what the process
// held before the pin (VmHWM, reset before each pin).
// Goals: under 100 ms, and a peak that does not grow with the text.
// Run under an X server for the other program's text: scripts/xvfb.
#include "Pins/PinLauncher.h"
#include "Pins/PinWindow.h"
#include "Pins/PinWindowManager.h"
#include "Platform/QtPasteboard.h"
#include "Platform/X11/X11ClipboardReader.h"
#include "support/RunBenchmarks.h"
#include "support/ProcessMemory.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>

namespace {

const QByteArray logLine = "2024-05-01 12:00:00.123 INFO worker[17] request 123456 served in 12 ms\n";

qsizetype lineCount(qsizetype megabytes)
{
    return megabytes * 1000 * 1000 / logLine.size();
}

// Set by main when an X server is there.
X11ClipboardReader* reader = nullptr;

void closeAll()
{
    for (PinWindow* window : PinWindowManager::shared().windows()) {
        window->closePin();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pins the clipboard text once per iteration and reports the peak.
void pinRepeatedly(benchmark::State& state)
{
    double peakMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Freed memory goes back to the system, so that what the pin takes shows.
        malloc_trim(0);
        const double before = ProcessMemory::statusMiB("VmRSS");
        ProcessMemory::resetPeak();
        state.ResumeTiming();
        const bool pinned = PinLauncher::pinClipboardTextIfAvailable();
        const QDeadlineTimer read(10000);
        while (pinned && PinWindowManager::shared().windows().empty() && !read.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const auto windows = PinWindowManager::shared().windows();
        if (!pinned || windows.empty()) {
            state.SkipWithError("nothing was pinned");
            break;
        }
        windows.back()->repaint();
        state.PauseTiming();
        peakMiB = std::max(peakMiB, ProcessMemory::statusMiB("VmHWM") - before);
        closeAll();
        if (reader != nullptr) {
            reader->waitUntilDrained();
        }
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peakMiB;
}

void BM_PinOwnClipboardText(benchmark::State& state)
{
    // Copied as the program copies.
    if (!Pasteboard::general().write({ { PasteboardType::plainText, logLine.repeated(lineCount(state.range(0))) } })) {
        state.SkipWithError("the text did not reach the clipboard");
        return;
    }
    pinRepeatedly(state);
    Pasteboard::general().clearContents();
}
BENCHMARK(BM_PinOwnClipboardText)
    ->Arg(3)
    ->Arg(30)
    ->Arg(300)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PinClipboardTextOfAnotherProgram(benchmark::State& state)
{
    if (reader == nullptr) {
        state.SkipWithError("needs an X server");
        return;
    }
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("log.txt")));
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the text");
        return;
    }
    for (qsizetype i = 0; i < lineCount(state.range(0)); ++i) {
        file.write(logLine);
    }
    file.close();
    QProcess owner;
    owner.start(QStringLiteral("xclip"), { "-quiet", "-selection", "clipboard", "-i", file.fileName() });
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()
        && (QGuiApplication::clipboard()->ownsClipboard() || !QGuiApplication::clipboard()->mimeData()->hasText())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (deadline.hasExpired()) {
        state.SkipWithError("xclip did not take the clipboard");
    } else {
        pinRepeatedly(state);
    }
    owner.kill();
    owner.waitForFinished();
}
BENCHMARK(BM_PinClipboardTextOfAnotherProgram)
    ->Arg(3)
    ->Arg(30)
    ->Arg(300)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!display) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // As the program does: the start of another program's text is read alone.
    if (display) {
        auto x11 = std::make_unique<X11ClipboardReader>();
        reader = x11.get();
        Pasteboard::setGeneral(std::make_unique<QtPasteboard>(std::move(x11)));
    }
    return runBenchmarks(argc, argv);
}
