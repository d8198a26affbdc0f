// The original-quality PNG's compression, on photo-like and windows-and-text
// desktops:
//   BM_OriginalPng/<picture>/<threads>  the whole encode with the global
//       thread pool limited to 1, 2, 4 or 8 threads; "vs one stream %" is
//       the file's size against the same filtered rows deflated by zlib as a
//       single stream at level 6 with the filtered strategy (the writer's
//       former output).
//   BM_Deflate/<picture>/<engine>  only the compression of those filtered
//       rows: zlib as one stream (level 6, filtered strategy: the writer's
//       former compression), zlib level 2 (what a quick capture tool uses),
//       the writer's striped zlib stream on all cores and on two threads,
//       and libdeflate's whole-buffer compressor at levels 4, 6 and 9 on one
//       thread. "vs one stream %" compares with the first.

#include "support/DesktopPictures.h"
#include "ImageOutput/ImageOutputEncoder.h"
#include "ImageOutput/StripedDeflate.h"

#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Picture {
    const char* name;
    int width;
    int height;
    bool photo;
};

const Picture pictures[] = {
    { "text3840x2160", 3840, 2160, false },
    { "photo3840x2160", 3840, 2160, true },
    { "text6016x3384", 6016, 3384, false },
    { "photo5120x2880", 5120, 2880, true },
};

const QImage& picture(int index)
{
    static std::map<int, QImage> cache;
    auto it = cache.find(index);
    if (it == cache.end()) {
        const Picture& p = pictures[index];
        it = cache
                 .emplace(index,
                     p.photo ? DesktopPictures::photo(p.width, p.height)
                             : DesktopPictures::windowsAndText(p.width, p.height))
                 .first;
    }
    return it->second;
}

uint32_t bigEndian32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// The IDAT payloads of a PNG, joined: its zlib stream.
std::vector<unsigned char> zlibStreamOf(const QByteArray& png)
{
    std::vector<unsigned char> stream;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const uint32_t length = bigEndian32(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT") {
            stream.insert(stream.end(), png.constData() + at + 8, png.constData() + at + 8 + length);
        }
        at += 12 + qsizetype(length);
    }
    return stream;
}

std::vector<unsigned char> inflated(const std::vector<unsigned char>& stream, size_t expected)
{
    std::vector<unsigned char> out(expected);
    uLongf length = uLongf(out.size());
    if (uncompress(out.data(), &length, stream.data(), uLong(stream.size())) != Z_OK || length != expected) {
        throw std::runtime_error("the PNG does not inflate to its rows");
    }
    return out;
}

std::vector<unsigned char> oneStream(const std::vector<unsigned char>& rows, int level = 6, int strategy = Z_FILTERED)
{
    z_stream zs {};
    deflateInit2(&zs, level, Z_DEFLATED, 15, 8, strategy);
    std::vector<unsigned char> out(deflateBound(&zs, uLong(rows.size())));
    zs.next_in = const_cast<Bytef*>(rows.data());
    zs.avail_in = uInt(rows.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    const int status = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("zlib failed");
    }
    return out;
}

size_t rowBytesOf(const QImage& image, const std::vector<unsigned char>& rows)
{
    return rows.size() / size_t(image.height());
}

struct Filtered {
    QByteArray png;
    std::vector<unsigned char> rows;
    size_t oneStreamBytes = 0;
};

// The writer's PNG of a picture, its filtered rows and their size as one
// zlib stream: made once, outside every timing.
const Filtered& filtered(int index)
{
    static std::map<int, Filtered> cache;
    auto it = cache.find(index);
    if (it == cache.end()) {
        const QImage& image = picture(index);
        Filtered f;
        f.png = ImageOutputEncoder::encodeImage(image, ImageOutputEncoder::TypeIdentifier::png, {});
        // Opaque pictures: three samples and a filter byte per pixel row.
        f.rows = inflated(zlibStreamOf(f.png), (size_t(image.width()) * 3 + 1) * size_t(image.height()));
        f.oneStreamBytes = oneStream(f.rows).size() + (f.png.size() - zlibStreamOf(f.png).size());
        it = cache.emplace(index, std::move(f)).first;
    }
    return it->second;
}

class PoolLimit {
public:
    explicit PoolLimit(int threads)
        : before_(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    }
    ~PoolLimit() { QThreadPool::globalInstance()->setMaxThreadCount(before_); }

private:
    int before_;
};

void BM_OriginalPng(benchmark::State& state)
{
    const int index = int(state.range(0));
    const QImage& image = picture(index);
    const Filtered& reference = filtered(index);
    const PoolLimit limit(int(state.range(1)));
    const ImageOutputSource source { image, QSizeF(image.width() / 2.0, image.height() / 2.0) };
    qsizetype bytes = 0;
    for (auto _ : state) {
        const EncodedImageOutput out = ImageOutputEncoder::encode(source, ScreenshotImageQuality::original);
        bytes = out.data.size();
        benchmark::DoNotOptimize(out.data.constData());
    }
    state.counters["bytes"] = double(bytes);
    state.counters["vs one stream %"] = 100.0 * (double(bytes) / double(reference.oneStreamBytes) - 1.0);
    state.SetLabel(pictures[index].name);
}

enum Engine {
    zlibOneStream,
    zlibLevel2,
    striped,
    stripedTwoThreads,
    libdeflate4,
    libdeflate6,
    libdeflate9,
};
const char* const engineNames[] = { "zlib 6 filtered, one stream", "zlib 2, one stream", "striped zlib",
    "striped zlib, 2 threads", "libdeflate 4, one thread", "libdeflate 6, one thread", "libdeflate 9, one thread" };

void BM_Deflate(benchmark::State& state)
{
    const int index = int(state.range(0));
    const Engine engine = Engine(state.range(1));
    const Filtered& f = filtered(index);
    const size_t rowBytes = rowBytesOf(picture(index), f.rows);
    const int rowCount = picture(index).height();
    const StripedDeflate::RowWriter copyRows = [&](int first, int last, uint8_t* to) {
        std::copy(f.rows.begin() + std::ptrdiff_t(size_t(first) * rowBytes),
            f.rows.begin() + std::ptrdiff_t(size_t(last) * rowBytes), to);
    };
    const int level = engine == libdeflate4 ? 4 : engine == libdeflate9 ? 9 : 6;
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    std::vector<unsigned char> out(libdeflate_zlib_compress_bound(compressor.get(), f.rows.size()));
    std::unique_ptr<PoolLimit> limit;
    if (engine == stripedTwoThreads) {
        limit = std::make_unique<PoolLimit>(2);
    }
    size_t bytes = 0;
    for (auto _ : state) {
        switch (engine) {
        case zlibOneStream:
            bytes = oneStream(f.rows).size();
            break;
        case zlibLevel2:
            bytes = oneStream(f.rows, 2, Z_DEFAULT_STRATEGY).size();
            break;
        case striped:
        case stripedTwoThreads: {
            bytes = 0;
            for (const auto& piece :
                StripedDeflate::zlibStream(rowCount, rowBytes, copyRows, { 6, Z_FILTERED }).pieces) {
                bytes += piece.size();
            }
            break;
        }
        default:
            bytes = libdeflate_zlib_compress(compressor.get(), f.rows.data(), f.rows.size(), out.data(), out.size());
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
    const size_t reference = oneStream(f.rows).size();
    state.counters["bytes"] = double(bytes);
    state.counters["vs one stream %"] = 100.0 * (double(bytes) / double(reference) - 1.0);
    state.counters["MB/s"]
        = benchmark::Counter(double(f.rows.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(std::string(pictures[index].name) + ", " + engineNames[engine]);
}

void steady(benchmark::internal::Benchmark* b)
{
    // On a shared machine the fastest of several runs is the steadiest figure.
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2)
        ->Repetitions(3)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

} // namespace

BENCHMARK(BM_OriginalPng)->ArgsProduct({ { 0, 1, 2, 3 }, { 1, 2, 4, 8 } })->Apply(steady);
BENCHMARK(BM_Deflate)->ArgsProduct({ { 0, 1, 2, 3 }, { 0, 1, 2, 3, 4, 5, 6 } })->Apply(steady);
