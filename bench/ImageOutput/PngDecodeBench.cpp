// Decoding the 8-bit RGB PNGs screenshots are stored as:
//   BM_Decode/<picture>/<file>/<decoder>  a desktop picture written by Qt's
//       PNG writer (libpng's own filter choice) or by vistel's writer, decoded
//       by the whole-buffer decoder or by Qt's reader (libpng), each into the
//       same image every time, so that only the decoding is measured and not
//       the first touch of fresh memory.

#include "support/DesktopPictures.h"
#include "ImageOutput/ImageHelpers.h"
#include "ImageOutput/OpaquePngDecoder.h"
#include "ImageOutput/UntrustedImageInput.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <utility>

namespace {

// Windows and text at 6016 x 3384, and a photograph at 5120 x 2880.
QImage desktopPicture(int index)
{
    return index == 0 ? DesktopPictures::windowsAndText(6016, 3384) : DesktopPictures::photo(5120, 2880);
}
constexpr int pictureCount = 2;
const char* const files[] = { "qt", "vistel" };
const char* const decoders[] = { "whole-buffer", "qt" };

const QByteArray& png(int picture, int file)
{
    static std::map<std::pair<int, int>, QByteArray> cache;
    auto it = cache.find({ picture, file });
    if (it == cache.end()) {
        const QImage image = desktopPicture(picture);
        QByteArray bytes;
        if (file == 0) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            if (!writer.write(image)) {
                throw std::runtime_error("Qt could not write the PNG");
            }
        } else {
            bytes = ImageHelpers::pngDataPreservingBacking(PointImage(image, QSizeF(image.size()))).value();
        }
        it = cache.emplace(std::pair(picture, file), std::move(bytes)).first;
    }
    return it->second;
}

bool decodeWithQt(const QByteArray& bytes, QImage& target)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAllocationLimit(0);
    return reader.read(&target);
}

void BM_Decode(benchmark::State& state)
{
    const QByteArray& bytes = png(int(state.range(0)), int(state.range(1)));
    const bool whole = state.range(2) == 0;
    QImage target(UntrustedImageInput::declaredSize(bytes), QImage::Format_RGB32);
    target.fill(0);
    for (auto _ : state) {
        const bool ok = whole ? OpaquePngDecoder::decode(bytes, target) : decodeWithQt(bytes, target);
        if (!ok) {
            state.SkipWithError("not decoded");
            return;
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetBytesProcessed(state.iterations() * target.sizeInBytes());
    state.SetLabel(std::to_string(bytes.size() / 1024) + " KiB of PNG");
}

void decodeArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "picture", "file", "decoder" });
    for (int picture = 0; picture < pictureCount; ++picture) {
        for (int file = 0; file < int(std::size(files)); ++file) {
            for (int decoder = 0; decoder < int(std::size(decoders)); ++decoder) {
                b->Args({ picture, file, decoder });
            }
        }
    }
}

} // namespace

BENCHMARK(BM_Decode)->Apply(decodeArguments)->Unit(benchmark::kMillisecond);
