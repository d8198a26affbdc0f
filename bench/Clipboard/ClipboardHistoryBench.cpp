// The copied-text history reading what another program (xclip) copied: a
// text of 300 MB, of which an entry holds at most 1 MiB, and a list of
// 500,000 copied file names. Measured from the poll that sees the copy to
// the history's answer: the longest time the interface thread was held (the
// longest gap between two beats of a 2 ms timer on it), the peak resident
// memory above what the process held before (VmHWM, reset first), and how
// long the rest of the text takes to be drained and dropped in the
// background. Goals: no gap over 50 ms, a peak that does not grow with the
// copy. Needs an X server: scripts/xvfb build/bench/Clipboard/clipboard_history_bench
#include "Clipboard/ClipboardTextHistoryMonitor.h"
#include "Platform/NotificationCenter.h"
#include "Platform/QtPasteboard.h"
#include "Platform/X11/X11ClipboardReader.h"
#include "support/MainThreadStalls.h"
#include "support/ProcessMemory.h"
#include "support/RunBenchmarks.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// The program's clipboard, counting the reads that have been answered.
class AnsweringPasteboard final : public Pasteboard {
public:
    explicit AnsweringPasteboard(std::unique_ptr<X11ClipboardReader> reader)
        : reader_(reader.get())
        , inner_(std::move(reader))
    {
    }

    qint64 changeCount() const override { return inner_.changeCount(); }
    QStringList types() const override { return inner_.types(); }
    std::optional<QByteArray> data(const QString& type) const override { return inner_.data(type); }
    std::optional<QString> string() const override { return inner_.string(); }
    void read(const PasteboardRequest& request, QObject* context, ReadHandler handler) const override
    {
        inner_.read(request, context, [this, handler = std::move(handler)](const PasteboardSnapshot& snapshot) {
            ++answered_;
            handler(snapshot);
        });
    }
    bool write(const PasteboardContent& content) override { return inner_.write(content); }
    void clearContents() override { inner_.clearContents(); }

    int answered() const { return answered_; }
    X11ClipboardReader& reader() const { return *reader_; }

private:
    X11ClipboardReader* reader_;
    QtPasteboard inner_;
    mutable int answered_ = 0;
};

bool waitFor(const std::function<bool()>& condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return condition();
}

// Copies the file's bytes under the type with xclip, as another program,
// and measures until the history has answered the copy and made of it what
// it keeps (`keeps` file lists, else nothing).
void measureCopy(benchmark::State& state, const QString& path, const QString& type, bool keeps)
{
    AnsweringPasteboard pasteboard(std::make_unique<X11ClipboardReader>());
    NotificationCenter center;
    int texts = 0;
    int fileLists = 0;
    // Switched on behind the monitor's back: no timer polls, the measure does.
    bool recording = false;
    ClipboardTextHistoryMonitor monitor(pasteboard,
        { [&](const QString&) { ++texts; }, [](const QString&) {}, [&](const QList<QUrl>&) { ++fileLists; } },
        { [&] { return recording; }, [] { return false; } }, center);
    double longestGapMs = 0;
    double peakMiB = 0;
    double drainMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        recording = false;
        monitor.start();
        QProcess owner;
        const qint64 before = pasteboard.changeCount();
        owner.start(QStringLiteral("xclip"), { "-quiet", "-selection", "clipboard", "-t", type, "-i", path });
        // It owns the clipboard once it has read its input.
        if (!waitFor(
                [&] {
                    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
                    return pasteboard.changeCount() > before && offered && !offered->formats().isEmpty();
                },
                60000)) {
            state.SkipWithError("xclip did not take the clipboard");
            break;
        }
        // Freed memory goes back to the system, so that what the read takes shows.
        malloc_trim(0);
        const double beforeMiB = ProcessMemory::statusMiB("VmRSS");
        ProcessMemory::resetPeak();
        const int answered = pasteboard.answered();
        const int kept = fileLists;
        MainThreadStalls::Watch watch;
        state.ResumeTiming();
        recording = true;
        monitor.pollPasteboard();
        const bool done
            = waitFor([&] { return pasteboard.answered() > answered && (!keeps || fileLists > kept); }, 60000);
        state.PauseTiming();
        watch.stop();
        longestGapMs = std::max(longestGapMs, watch.longestMs());
        peakMiB = std::max(peakMiB, ProcessMemory::statusMiB("VmHWM") - beforeMiB);
        QElapsedTimer drain;
        drain.start();
        pasteboard.reader().waitUntilDrained();
        drainMs = std::max(drainMs, double(drain.elapsed()));
        monitor.stop();
        // Its going is seen here before the next copy.
        const qint64 owned = pasteboard.changeCount();
        owner.kill();
        owner.waitForFinished();
        waitFor([&] { return pasteboard.changeCount() > owned; }, 10000);
        if (!done) {
            state.SkipWithError("the history did not answer");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longestGapMs;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["drain_ms"] = drainMs;
    state.counters["texts_kept"] = texts;
    state.counters["file_lists_kept"] = fileLists;
}

void BM_HistoryReadsAHugeCopiedText(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("log.txt")));
    const QByteArray lines
        = QByteArray("2024-05-01 12:00:00.123 INFO worker[17] request served in 12 ms\n").repeated(16 * 1024);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the text");
        return;
    }
    while (file.size() < state.range(0) * 1000 * 1000) {
        file.write(lines);
    }
    file.close();
    measureCopy(state, file.fileName(), QStringLiteral("UTF8_STRING"), false);
}
BENCHMARK(BM_HistoryReadsAHugeCopiedText)->Arg(300)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryReadsACopiedFileList(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("list.txt")));
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the list");
        return;
    }
    for (int i = 0; i < state.range(0); ++i) {
        file.write(QUrl::fromLocalFile(dir.filePath(QStringLiteral("photos/IMG_%1.jpg").arg(i))).toEncoded() + "\r\n");
    }
    file.close();
    measureCopy(state, file.fileName(), QStringLiteral("text/uri-list"), true);
}
BENCHMARK(BM_HistoryReadsACopiedFileList)->Arg(500000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("clipboard_history_bench: needs an X server (scripts/xvfb)\n", stderr);
        return 1;
    }
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
