// The clipboard monitor polls twice a second for the whole life of the
// program, so a poll that finds nothing new must cost next to nothing; and an
// image header that claims a huge size must be refused before any decoding.
#include "Capture/Clipboard/ClipboardTextHistoryMonitor.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/QtPasteboard.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

ClipboardHistorySettings alwaysOn()
{
    return { [] { return true; }, [] { return true; } };
}

void MonitorPollUnchanged(benchmark::State& state)
{
    QtPasteboard pasteboard;
    int recorded = 0;
    ClipboardTextHistoryMonitor monitor(pasteboard,
        { [&](const QString&) { ++recorded; }, [&](const QString&) { ++recorded; },
            [&](const QList<QUrl>&) { ++recorded; } },
        alwaysOn());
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
    int recorded = 0;
    ClipboardTextHistoryMonitor monitor(pasteboard,
        { [&](const QString&) { ++recorded; }, [&](const QString&) {}, [&](const QList<QUrl>&) {} }, alwaysOn());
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

} // namespace
