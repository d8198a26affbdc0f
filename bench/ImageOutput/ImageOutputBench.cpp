// Encode time and size of both qualities on synthesised screenshots, beside
// libpng's default write and libimagequant (at its default speed) + libpng.

#include "ImageOutput/ImageOutputEncoder.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>
#include <libimagequant.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One picture to encode. The benchmarks take an index into the table below as their argument, and
// the name becomes their label.
struct Shape {
    const char* name;
    int width;
    int height;
    // A window capture: rounded transparent corners and a soft shadow, which
    // sends compressed quality down its alpha path.
    bool windowWithShadow = false;
};

// The order fixes the argument numbers in the benchmark names, so a new shape is best added at the
// end.
const Shape shapes[] = {
    { "1440x900", 1440, 900 },
    { "2880x1800", 2880, 1800 },
    { "3840x2160", 3840, 2160 },
    { "scroll1600x20000", 1600, 20000 },
    { "window2880x1800", 2880, 1800, true },
};

// Turns a screenshot into a window capture of the same size: 80 pixels on each side go to the
// shadow, and the content is cut to fit, not scaled.
QImage withShadow(const QImage& content)
{
    const int margin = 80;
    QImage framed(content.width(), content.height(), QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::transparent);
    QPainter p(&framed);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF window(margin, margin, content.width() - 2 * margin, content.height() - 2 * margin);
    // Forty rounded rectangles from the widest to the narrowest, shifted down by 20 pixels. Each
    // is nearly transparent, with an alpha from 1 at i = 80 to 7 at i = 2 (60 * 78 / 80 = 58, then
    // 58 / 8 = 7). Where they overlap they add up, so the shadow darkens towards the window. The
    // max keeps the outer ones from vanishing in the integer division.
    for (int i = margin; i > 0; i -= 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, std::max(1, 60 * (margin - i) / margin / 8)));
        p.drawRoundedRect(window.adjusted(-i, -i + 20, i, i + 20), 20 + i, 20 + i);
    }
    QPainterPath clip;
    clip.addRoundedRect(window, 20, 20);
    // Cuts the content to the rounded window, so its corners show the shadow and not the square
    // picture.
    p.setClipPath(clip);
    // The source rectangle starts at 0,0 and has the size of the window, so pixels are copied one
    // to one.
    p.drawImage(window.topLeft(), content, window.translated(-margin, -margin).toRect());
    p.end();
    return framed;
}

// A linear congruential generator that wraps at 32 bits. The lowest eight bits are dropped because
// they repeat after short periods in such a generator.
uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Window chrome, a sidebar, lines of anti-aliased text, a gradient card and a
// photo-like noisy picture; a long capture repeats text blocks and pictures.
QImage screenshot(const Shape& shape)
{
    // Wide shapes are drawn like a display with two pixels per point, with text and controls twice
    // as large. The long 1600-pixel capture stays at 1.
    const double scale = shape.width >= 2880 ? 2.0 : 1.0;
    QImage image(shape.width, shape.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 246, 248));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int w = shape.width;
    const int h = shape.height;
    const int bar = int(38 * scale);
    p.fillRect(0, 0, w, bar, QColor(40, 44, 52));
    p.fillRect(0, bar, int(220 * scale), h - bar, QColor(230, 232, 236));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(13 * scale));
    p.setFont(font);
    const QString words
        = QStringLiteral("The quick brown fox jumps over the lazy dog while the settings pane lists every shortcut, "
                         "folder and provider; 0123456789 (copy) [save] {upload} status: ready");
    // A fixed seed gives the same text offsets and noise in each run, so sizes can be compared
    // between runs.
    uint32_t seed = 42;
    const int line = int(20 * scale);
    const int blockHeight = int(900 * scale);
    // Repeats the page down the image. At 1440x900 one block starts at 38 and the next would start
    // at 938, past the end; the 20,000-pixel capture gets 23 blocks.
    for (int top = bar; top < h; top += blockHeight) {
        // sidebar items
        p.setPen(QColor(60, 60, 70));
        // Stops at 20 items, or earlier where the block or the image ends.
        for (int i = 0; i < 20 && top + (i + 1) * int(30 * scale) < std::min(h, top + blockHeight); ++i) {
            p.drawText(int(16 * scale), top + (i + 1) * int(30 * scale), QStringLiteral("Item %1").arg(i));
        }
        // text column
        p.setPen(QColor(25, 25, 30));
        const int textLeft = int(250 * scale);
        // The text fills the upper half of the block; the card, buttons and picture come below it.
        // At 1440x900 the baselines run from 58 to 478, which is 22 lines.
        for (int y = top + line; y < std::min(h, top + blockHeight / 2); y += line) {
            // A random start within the first 60 characters makes the lines differ, so an encoder
            // cannot just repeat one row of text.
            const int from = int(nextRandom(seed) % 60);
            p.drawText(textLeft, y, words.mid(from));
        }
        // gradient card
        const QRect card(textLeft, top + blockHeight / 2 + int(10 * scale), int(360 * scale), int(180 * scale));
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0, QColor(90, 140, 250));
        gradient.setColorAt(1, QColor(240, 90, 170));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(card, 12 * scale, 12 * scale);
        // flat buttons
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i == 0 ? QColor(10, 132, 255) : QColor(255, 255, 255));
            p.drawRoundedRect(QRect(textLeft + i * int(110 * scale), card.bottom() + int(24 * scale), int(96 * scale),
                                  int(28 * scale)),
                6 * scale, 6 * scale);
        }
        // photo-like picture: smooth colour field plus sensor noise
        const QRect photo(textLeft + int(420 * scale), top + blockHeight / 2 + int(10 * scale),
            std::min(int(480 * scale), w - textLeft - int(440 * scale)), int(320 * scale));
        // The width is limited by what is left beside the card, which can be nothing in a narrow
        // shape.
        if (photo.width() > 0) {
            QImage picture(photo.size(), QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x) {
                    // One random number serves all three channels: four different bits each, less
                    // 8, give noise from -8 to 7.
                    const uint32_t n = nextRandom(seed);
                    // The colour rises across the picture with x, the next line does the same with
                    // y, and the clamp keeps the sum within a byte.
                    const int r = std::clamp(60 + x * 150 / picture.width() + int(n & 15) - 8, 0, 255);
                    const int g = std::clamp(120 + y * 100 / picture.height() + int((n >> 4) & 15) - 8, 0, 255);
                    const int b = std::clamp(80 + (x + y) % 90 + int((n >> 8) & 15) - 8, 0, 255);
                    row[x] = qRgb(r, g, b);
                }
            }
            p.drawImage(photo.topLeft(), picture);
        }
    }
    p.end();
    return shape.windowWithShadow ? withShadow(image) : image;
}

// Draws a picture on first use and keeps it for the later repetitions and the other benchmarks.
// The reference stays valid when more pictures are added, because a std::map does not move its
// elements.
const QImage& cachedScreenshot(int index)
{
    static std::map<int, QImage> cache;
    auto it = cache.find(index);
    if (it == cache.end()) {
        it = cache.emplace(index, screenshot(shapes[index])).first;
    }
    return it->second;
}

// Bits per pixel make shapes of different size comparable: 1,296,000 bytes for 1440x900 are 8 bits
// per pixel.
void addCounters(benchmark::State& state, size_t bytes, const QImage& image)
{
    state.counters["bytes"] = double(bytes);
    state.counters["bits/px"] = double(bytes) * 8.0 / (double(image.width()) * image.height());
}

// Shared body of the two quality benchmarks. The picture is fetched before the loop, so drawing it
// is never timed.
void encoderBench(benchmark::State& state, ScreenshotImageQuality quality)
{
    const QImage& image = cachedScreenshot(int(state.range(0)));
    // The second member is half the pixel size, 720 by 450 for a 1440x900 picture.
    const ImageOutputSource source { image, QSizeF(image.width() / 2.0, image.height() / 2.0) };
    size_t bytes = 0;
    for (auto _ : state) {
        const EncodedImageOutput out = ImageOutputEncoder::encode(source, quality);
        bytes = size_t(out.data.size());
        benchmark::DoNotOptimize(out.data.constData());
    }
    addCounters(state, bytes, image);
    state.SetLabel(shapes[state.range(0)].name);
}

void BM_Original(benchmark::State& state)
{
    encoderBench(state, ScreenshotImageQuality::original);
}

void BM_Compressed(benchmark::State& state)
{
    encoderBench(state, ScreenshotImageQuality::compressed);
}

// Collects libpng's output in memory, so that no disk access enters the timing.
struct PngSink {
    std::vector<unsigned char> bytes;
    static void write(png_structp png, png_bytep data, png_size_t length)
    {
        // The pointer handed to png_set_write_fn comes back here; it is the sink in libpngWrite.
        auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
        sink->bytes.insert(sink->bytes.end(), data, data + length);
    }
    // Memory needs no flushing, but the function must be there: given a null pointer, libpng falls
    // back to its own flush, which takes the sink for a FILE.
    static void flush(png_structp) { }
};

// png_write_png-style write with every setting left at libpng's default.
size_t libpngWrite(
    int width, int height, int colorType, const std::vector<png_bytep>& rows, const liq_palette* palette = nullptr)
{
    PngSink sink;
    // One byte per pixel is reserved up front, so that the growing vector is copied seldom or not
    // at all.
    sink.bytes.reserve(size_t(width) * height);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point. The structures are then freed and the
    // size returned is 0.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &sink, &PngSink::write, &PngSink::flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Given for palette images, where each pixel is an index into it. The colours and alphas must
    // be set before png_write_info writes the header chunks.
    if (palette) {
        std::vector<png_color> colors(palette->count);
        std::vector<png_byte> alphas(palette->count);
        // The tRNS chunk may stop early, and entries after its end count as opaque. With alphas
        // 255, 0, 255, 128, 255 the last translucent index is 3 and four values are written; with
        // all at 255 the chunk is left out.
        int lastTranslucent = -1;
        for (unsigned i = 0; i < palette->count; ++i) {
            colors[i] = { palette->entries[i].r, palette->entries[i].g, palette->entries[i].b };
            alphas[i] = palette->entries[i].a;
            if (alphas[i] != 255) {
                lastTranslucent = int(i);
            }
        }
        png_set_PLTE(png, info, colors.data(), int(colors.size()));
        if (lastTranslucent >= 0) {
            png_set_tRNS(png, info, alphas.data(), lastTranslucent + 1, nullptr);
        }
    }
    png_write_info(png, info);
    // The cast is there because libpng's signature is not const; it does not write to the rows.
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return sink.bytes.size();
}

// Row starts are taken one by one because QImage pads its lines to four bytes. The pointers lead
// into the image, so it must outlive them and stay unchanged.
std::vector<png_bytep> rowPointers(QImage& image)
{
    std::vector<png_bytep> rows(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        rows[size_t(y)] = image.scanLine(y);
    }
    return rows;
}

// The rows are handed to libpng already in its RGB or RGBA layout (not timed).
void BM_LibpngDefault(benchmark::State& state)
{
    const QImage& image = cachedScreenshot(int(state.range(0)));
    const bool alpha = shapes[state.range(0)].windowWithShadow;
    // Alpha is kept for the window capture alone; the opaque shapes go out as three bytes per
    // pixel.
    QImage rgb = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const std::vector<png_bytep> rows = rowPointers(rgb);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = libpngWrite(rgb.width(), rgb.height(), alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, rows);
    }
    addCounters(state, bytes, image);
    state.SetLabel(shapes[state.range(0)].name);
}

// libimagequant at its default speed and dithering, then libpng's default
// palette write; the RGBA copy it starts from is made outside the timing.
void BM_Pngquant(benchmark::State& state)
{
    const QImage& image = cachedScreenshot(int(state.range(0)));
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    size_t bytes = 0;
    for (auto _ : state) {
        liq_attr* attr = liq_attr_create();
        // libimagequant reads the pixels in place, so rgba must live as long as the input. The
        // last argument, 0, selects the default gamma.
        liq_image* input = liq_image_create_rgba(attr, rgba.constBits(), rgba.width(), rgba.height(), 0);
        liq_result* result = nullptr;
        if (liq_image_quantize(input, attr, &result) != LIQ_OK) {
            state.SkipWithError("quantize failed");
            break;
        }
        // One byte per pixel without padding, so row y starts at y times the width.
        std::vector<unsigned char> indexes(size_t(rgba.width()) * rgba.height());
        liq_write_remapped_image(result, input, indexes.data(), indexes.size());
        // Fetched after the remapping, which can still adjust the palette. It belongs to the
        // result, so the result is destroyed only after the PNG is written.
        const liq_palette* palette = liq_get_palette(result);
        std::vector<png_bytep> rows(size_t(rgba.height()));
        for (int y = 0; y < rgba.height(); ++y) {
            rows[size_t(y)] = indexes.data() + size_t(y) * rgba.width();
        }
        bytes = libpngWrite(rgba.width(), rgba.height(), PNG_COLOR_TYPE_PALETTE, rows, palette);
        liq_result_destroy(result);
        liq_image_destroy(input);
        liq_attr_destroy(attr);
    }
    addCounters(state, bytes, image);
    state.SetLabel(shapes[state.range(0)].name);
}

// Registers one run per entry of shapes, with its index as the argument. Each run lasts at least a
// second and is repeated five times, and a "min" line joins the usual statistics.
void shapesArgs(benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < int(std::size(shapes)); ++i) {
        b->Arg(i);
    }
    // On a shared machine the fastest of several runs is the steadiest figure.
    b->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->UseRealTime()
        ->Repetitions(5)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

} // namespace

// Registered in this order, each quality stands next to its counterpart: the original beside
// libpng's default write, the compressed one beside libimagequant.
BENCHMARK(BM_Original)->Apply(shapesArgs);
BENCHMARK(BM_LibpngDefault)->Apply(shapesArgs);
BENCHMARK(BM_Compressed)->Apply(shapesArgs);
BENCHMARK(BM_Pngquant)->Apply(shapesArgs);
