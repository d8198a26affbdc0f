#pragma once

#include <QByteArray>
#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The palette PNG behind compressed quality, and the chunk and zlib helpers
// both PNG writers share. Every function throws ImageOutputEncodingError.
namespace CompressedPng {

inline constexpr int paletteLimit = 104;
inline constexpr std::array<int, 2> posterizeSteps { 6, 10 };
inline constexpr int histogramCells = 32768;
// The largest value a PNG header or chunk length may hold.
inline constexpr uint64_t maxPngInteger = 0x7FFFFFFFu;
// Length, type and CRC around a chunk's payload.
inline constexpr size_t chunkOverhead = 12;

// Leaves new bytes uninitialised: every byte of these buffers is written
// before it is read, and zero-filling tens of megabytes first is pure cost.
template <typename T> struct UninitializedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UninitializedAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using ByteBuffer = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

// The source redrawn as premultiplied RGBA bytes, rows from the top.
struct RGBAPixelBuffer {
    int width = 0;
    int height = 0;
    ByteBuffer pixels;
    bool isOpaque = true;
};

// One occupied cell of the 15-bit colour histogram.
struct HistogramColor {
    int redBin = 0;
    int greenBin = 0;
    int blueBin = 0;
    uint64_t count = 0;
    uint64_t redSum = 0;
    uint64_t greenSum = 0;
    uint64_t blueSum = 0;
};

struct PaletteColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const PaletteColor&) const = default;
};

// A set of histogram cells during the median cut.
struct ColorBox {
    std::vector<size_t> indices;
    uint64_t pixelCount = 0;
    int redRange = 0;
    int greenRange = 0;
    int blueRange = 0;

    ColorBox(std::vector<size_t> cellIndices, const std::vector<HistogramColor>& colors);
    struct Halves;
    std::optional<Halves> split(const std::vector<HistogramColor>& colors) const;
    PaletteColor paletteColor(const std::vector<HistogramColor>& colors) const;
};

struct ColorBox::Halves {
    ColorBox left;
    ColorBox right;
};

// a × b × c, or nothing when it does not fit in 64 bits.
std::optional<uint64_t> checkedProduct(uint64_t a, uint64_t b, uint64_t c = 1);

RGBAPixelBuffer rgbaPixelBuffer(const QImage& image);
QByteArray indexedPNGData(const RGBAPixelBuffer& buffer, int maxColors);
std::vector<HistogramColor> colorHistogram(std::span<const uint8_t> rgbaPixels);
std::vector<PaletteColor> paletteColors(const std::vector<HistogramColor>& histogram, int maxColors);
std::vector<PaletteColor> refinedPalette(
    std::vector<PaletteColor> palette, const std::vector<HistogramColor>& histogram, int iterations);
std::vector<uint8_t> paletteLookup(const std::vector<PaletteColor>& palette);
QByteArray indexedPNGData(
    uint64_t width, uint64_t height, std::span<const uint8_t> indexes, const std::vector<PaletteColor>& palette);
ByteBuffer filteredIndexedRows(std::span<const uint8_t> indexes, uint64_t width, uint64_t height);
QByteArray zlibCompressed(std::span<const uint8_t> bytes);
void appendPNGChunk(const char (&type)[5], std::span<const uint8_t> payload, QByteArray& out);
// The chunk (length, type, payload, CRC) at `to`: payload.size() + chunkOverhead bytes.
void writePNGChunk(const char (&type)[5], std::span<const uint8_t> payload, uint8_t* to);
uint32_t crc32Value(const char (&type)[5], std::span<const uint8_t> payload);
void quantizeRGBA(std::span<uint8_t> rgbaPixels, int colorStep);

inline constexpr std::array<uint8_t, 8> pngSignature { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };

inline void appendBigEndian32(uint32_t value, QByteArray& out)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    out.append(bytes, 4);
}

inline void putBigEndian32(uint32_t value, uint8_t* to)
{
    to[0] = uint8_t(value >> 24);
    to[1] = uint8_t(value >> 16);
    to[2] = uint8_t(value >> 8);
    to[3] = uint8_t(value);
}

} // namespace CompressedPng
