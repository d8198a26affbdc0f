// The clipboard monitor polls twice a second for the whole life of the
// program, so a poll that finds nothing new must cost next to nothing; an
// image header that claims a huge size must be refused before any decoding;
// and a large capture must reach the clipboard at original quality quickly.
#include "Clipboard/ClipboardManager.h"
#include "Clipboard/ClipboardTextHistoryMonitor.h"
#include "support/DesktopPictures.h"
#include "ImageOutput/ImageOutputEncoder.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/NotificationCenter.h"
#include "Platform/QtPasteboard.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <variant>
#include <vector>

namespace {

// Processor time of every thread of the process, in milliseconds: under load
// the wall time says little, this does.
double processCpuMs()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

ClipboardHistorySettings alwaysOn()
{
    return { [] { return true; }, [] { return true; } };
}

void MonitorPollUnchanged(benchmark::State& state)
{
    QtPasteboard pasteboard;
    NotificationCenter center;
    int recorded = 0;
    ClipboardTextHistoryMonitor monitor(pasteboard,
        { [&](const QString&) { ++recorded; }, [&](const QString&) { ++recorded; },
            [&](const QList<QUrl>&) { ++recorded; } },
        alwaysOn(), center);
    pasteboard.write({ { PasteboardType::plainText, "already there" } });
    monitor.start();
    for (auto _ : state) {
        monitor.pollPasteboard();
    }
    if (recorded != 0) {
        state.SkipWithError("an unchanged clipboard was recorded");
    }
}
BENCHMARK(MonitorPollUnchanged);

void MonitorCopyThenPollText(benchmark::State& state)
{
    QtPasteboard pasteboard;
    NotificationCenter center;
    int recorded = 0;
    ClipboardTextHistoryMonitor monitor(pasteboard,
        { [&](const QString&) { ++recorded; }, [&](const QString&) {}, [&](const QList<QUrl>&) {} }, alwaysOn(),
        center);
    monitor.start();
    const QByteArray text(static_cast<qsizetype>(state.range(0)), 'x');
    for (auto _ : state) {
        pasteboard.write({ { PasteboardType::plainText, text } });
        monitor.pollPasteboard();
    }
    if (recorded != state.iterations()) {
        state.SkipWithError("a copy was missed");
    }
}
BENCHMARK(MonitorCopyThenPollText)->Arg(16)->Arg(64 * 1024);

QByteArray chunk(const QByteArray& type, const QByteArray& body)
{
    const QByteArray typed = type + body;
    char length[4];
    qToBigEndian<quint32>(quint32(body.size()), length);
    char crc[4];
    qToBigEndian<quint32>(
        quint32(::crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc);
    return QByteArray(length, 4) + typed + QByteArray(crc, 4);
}

void DecodeRefusesHugeHeader(benchmark::State& state)
{
    char ihdr[13] = {};
    qToBigEndian<quint32>(100000, ihdr);
    qToBigEndian<quint32>(100000, ihdr + 4);
    ihdr[8] = 8;
    ihdr[9] = 6;
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", QByteArray(ihdr, 13))
        + chunk("IDAT", qCompress(QByteArray(1024, '\0')).mid(4)) + chunk("IEND", {});
    for (auto _ : state) {
        if (UntrustedImageInput::decodeImage(png)) {
            state.SkipWithError("a 100000x100000 image was decoded");
            break;
        }
    }
}
BENCHMARK(DecodeRefusesHugeHeader);

void DecodeScreenshotPng(benchmark::State& state)
{
    QImage image(1920, 1080, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (auto _ : state) {
        benchmark::DoNotOptimize(UntrustedImageInput::decodeImage(png));
    }
}
BENCHMARK(DecodeScreenshotPng)->Unit(benchmark::kMillisecond);

// A 5120x2880 capture of a scale-2 display copied at original quality: the
// clipboard encode (PNG and TIFF) on the encoder's queue, the hop back to the
// main thread and the clipboard write, as after an edit.
void CopyCaptureOriginal5120x2880(benchmark::State& state)
{
    const PointImage capture(DesktopPictures::windowsAndText(5120, 2880), QSizeF(2560, 1440));
    QtPasteboard pasteboard;
    QObject context; // the completion is delivered while it lives
    qsizetype pngBytes = 0;
    qsizetype tiffBytes = 0;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        QEventLoop loop;
        bool copied = false;
        ImageOutputEncoder::encodeClipboardAsync(capture, ScreenshotImageQuality::original, &context,
            [&](ImageOutputEncoder::Result<EncodedClipboardImageOutput> result) {
                if (const auto* output = std::get_if<EncodedClipboardImageOutput>(&result)) {
                    copied = ClipboardManager::copyToClipboard(*output, pasteboard);
                    pngBytes = output->primary.data.size();
                    tiffBytes = output->tiffData.value_or(QByteArray()).size();
                }
                loop.quit();
            });
        loop.exec();
        if (!copied) {
            state.SkipWithError("the capture did not reach the clipboard");
            break;
        }
    }
    state.counters["cpu ms"] = (processCpuMs() - cpuBefore) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["png bytes"] = double(pngBytes);
    state.counters["tiff bytes"] = double(tiffBytes);
}
BENCHMARK(CopyCaptureOriginal5120x2880)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

} // namespace
