#include "ImageOutput/OpaquePngDecoder.h"

#include "ImageOutput/ImageHelpers.h"

#include <QColorSpace>

#include <libdeflate.h>

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace {

constexpr int bytesPerPixel = 3;

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct Layout {
    int width = 0;
    int height = 0;
    std::vector<std::span<const uint8_t>> data;
    size_t dataBytes = 0;
    std::optional<std::pair<int, int>> dotsPerMetre;
    bool sRGB = false;
};

// The chunks of a PNG this decoder takes; nothing for any other, or when a
// chunk is cut short, fails its CRC or stands where it may not.
std::optional<Layout> layoutOf(std::span<const uint8_t> png)
{
    static constexpr uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    if (png.size() < sizeof signature || std::memcmp(png.data(), signature, sizeof signature) != 0) {
        return std::nullopt;
    }
    Layout layout;
    enum class Stage { header, beforeData, inData, afterData } stage = Stage::header;
    size_t at = sizeof signature;
    while (true) {
        if (png.size() - at < 12) {
            return std::nullopt;
        }
        const uint32_t length = bigEndian32(png.data() + at);
        if (length > 0x7FFFFFFFu || png.size() - at - 12 < length) {
            return std::nullopt;
        }
        const uint8_t* type = png.data() + at + 4;
        const uint8_t* body = type + 4;
        if (uint32_t(libdeflate_crc32(0, type, length + 4)) != bigEndian32(body + length)) {
            return std::nullopt;
        }
        at += 12 + size_t(length);
        const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };

        if (stage == Stage::header) {
            // 8-bit RGB, deflate, adaptive filters, not interlaced.
            if (!is("IHDR") || length != 13 || body[8] != 8 || body[9] != 2 || body[10] != 0 || body[11] != 0
                || body[12] != 0) {
                return std::nullopt;
            }
            const uint32_t width = bigEndian32(body);
            const uint32_t height = bigEndian32(body + 4);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
                return std::nullopt;
            }
            layout.width = int(width);
            layout.height = int(height);
            stage = Stage::beforeData;
        } else if (is("IDAT")) {
            if (stage == Stage::afterData) {
                return std::nullopt;
            }
            stage = Stage::inData;
            layout.data.emplace_back(body, length);
            layout.dataBytes += length;
        } else if (is("IEND")) {
            return stage == Stage::header || stage == Stage::beforeData || length != 0
                ? std::nullopt
                : std::optional<Layout>(std::move(layout));
        } else if (stage == Stage::inData) {
            return std::nullopt;
        } else if (is("pHYs")) {
            if (length != 9 || layout.dotsPerMetre || bigEndian32(body) > uint32_t(std::numeric_limits<int>::max())
                || bigEndian32(body + 4) > uint32_t(std::numeric_limits<int>::max()) || body[8] > 1) {
                return std::nullopt;
            }
            if (body[8] == 1) {
                layout.dotsPerMetre.emplace(int(bigEndian32(body)), int(bigEndian32(body + 4)));
            }
        } else if (is("sRGB")) {
            if (length != 1 || body[0] > 3 || layout.sRGB) {
                return std::nullopt;
            }
            layout.sRGB = true;
        } else {
            return std::nullopt;
        }
    }
}

// Byte by byte, in registers: a 3-byte copy through memory would stall
// every following 4-byte load.
__m128i load3(const uint8_t* p)
{
    return _mm_cvtsi32_si128(int(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16));
}

void store3(uint8_t* p, __m128i pixel)
{
    const uint32_t value = uint32_t(_mm_cvtsi128_si32(pixel));
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
}

__m128i absolute16(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

__m128i select(__m128i mask, __m128i ifSet, __m128i otherwise)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

// The Paeth predictor for all channels of a pixel at once: each pixel
// depends on the one before it, so only its channels can go side by side.
void unpaeth(const uint8_t* raw, uint8_t* row, const uint8_t* above, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    __m128i left = zero;
    __m128i upperLeft = zero;
    for (size_t k = 0; k < n; k += bytesPerPixel) {
        const __m128i up = _mm_unpacklo_epi8(load3(above + k), zero);
        const __m128i residual = _mm_unpacklo_epi8(load3(raw + k), zero);
        // With p = left + up - upperLeft: p - left, p - up and p - upperLeft.
        const __m128i towardsUp = _mm_sub_epi16(up, upperLeft);
        const __m128i towardsLeft = _mm_sub_epi16(left, upperLeft);
        const __m128i fromLeft = absolute16(towardsUp);
        const __m128i fromUp = absolute16(towardsLeft);
        const __m128i fromUpperLeft = absolute16(_mm_add_epi16(towardsUp, towardsLeft));
        const __m128i smallest = _mm_min_epi16(fromUpperLeft, _mm_min_epi16(fromLeft, fromUp));
        // Ties go to left, then up, then upper left.
        __m128i nearest = select(_mm_cmpeq_epi16(smallest, fromUp), up, upperLeft);
        nearest = select(_mm_cmpeq_epi16(smallest, fromLeft), left, nearest);
        left = _mm_and_si128(_mm_add_epi16(residual, nearest), lowBytes);
        store3(row + k, _mm_packus_epi16(left, left));
        upperLeft = up;
    }
}

// One row unfiltered into `row`, whose bytesPerPixel bytes before it are
// zero, as are those before `above` (the row above, all zero for the first).
bool unfilter(int filter, const uint8_t* raw, uint8_t* row, const uint8_t* above, size_t n)
{
    switch (filter) {
    case 0:
        std::memcpy(row, raw, n);
        return true;
    case 1:
        for (size_t k = 0; k < n; ++k) {
            row[k] = uint8_t(raw[k] + row[k - bytesPerPixel]);
        }
        return true;
    case 2:
        for (size_t k = 0; k < n; ++k) {
            row[k] = uint8_t(raw[k] + above[k]);
        }
        return true;
    case 3:
        for (size_t k = 0; k < n; ++k) {
            row[k] = uint8_t(raw[k] + ((row[k - bytesPerPixel] + above[k]) >> 1));
        }
        return true;
    case 4:
        unpaeth(raw, row, above, n);
        return true;
    default:
        return false;
    }
}

// The image is far larger than any cache: its rows are written around the
// cache, which also spares reading each line in before writing it.
void toRGB32Scalar(const uint8_t* rgb, QRgb* out, int width)
{
    for (int x = 0; x < width; ++x, rgb += bytesPerPixel) {
        out[x] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
}

// Reads up to 4 bytes past the row's last pixel.
__attribute__((target("ssse3"))) void toRGB32Streaming(const uint8_t* rgb, QRgb* out, int width)
{
    int x = 0;
    const int unaligned = int((16 - (reinterpret_cast<uintptr_t>(out) & 15)) & 15) / 4;
    if (reinterpret_cast<uintptr_t>(out) % 4 != 0 || unaligned >= width) {
        toRGB32Scalar(rgb, out, width);
        return;
    }
    toRGB32Scalar(rgb, out, unaligned);
    x = unaligned;
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + size_t(x) * bytesPerPixel));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(samples, order), opaque));
    }
    toRGB32Scalar(rgb + size_t(x) * bytesPerPixel, out + x, width - x);
}

} // namespace

namespace OpaquePngDecoder {

bool decode(const QByteArray& png, QImage& target)
{
    const auto layout = layoutOf(std::span(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size())));
    if (!layout) {
        return false;
    }
    const int width = layout->width;
    const int height = layout->height;
    if (target.isNull()) {
        if (qint64(width) * height * 4 > qint64(ImageHelpers::decodeAllocationLimitMB) << 20) {
            return false;
        }
        target = QImage(width, height, QImage::Format_RGB32);
        if (target.isNull()) {
            return false;
        }
    } else if (target.size() != QSize(width, height) || target.format() != QImage::Format_RGB32) {
        return false;
    }

    // The filtered rows (3 bytes a pixel and a filter byte) end where the
    // image ends; unfiltering row y writes image row y, which ends before
    // filtered row y + 1 begins.
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    const size_t filteredBytes = (rowBytes + 1) * size_t(height);
    const size_t imageBytes = size_t(target.sizeInBytes());
    const size_t bytesPerLine = size_t(target.bytesPerLine());
    if (bytesPerLine < rowBytes + 1 || imageBytes != bytesPerLine * size_t(height)) {
        return false;
    }
    uint8_t* const image = target.bits();
    uint8_t* const filtered = image + (imageBytes - filteredBytes);

    // A stream in several chunks is gathered in front of the filtered rows
    // when there is room, so that it costs no fresh memory either.
    std::vector<uint8_t> gathered;
    const uint8_t* stream = layout->data.front().data();
    if (layout->data.size() > 1) {
        uint8_t* to = layout->dataBytes <= imageBytes - filteredBytes
            ? image
            : (gathered.resize(layout->dataBytes), gathered.data());
        stream = to;
        for (const std::span<const uint8_t> piece : layout->data) {
            std::memcpy(to, piece.data(), piece.size());
            to += piece.size();
        }
    }
    const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    size_t consumed = 0;
    if (!inflater
        || libdeflate_zlib_decompress_ex(
               inflater.get(), stream, layout->dataBytes, filtered, filteredBytes, &consumed, nullptr)
            != LIBDEFLATE_SUCCESS
        || consumed != layout->dataBytes) {
        return false;
    }

    // Each scratch row has zeros before it and room for reading past it.
    constexpr size_t slack = 16;
    std::vector<uint8_t> rows(2 * (bytesPerPixel + rowBytes + slack), 0);
    uint8_t* above = rows.data() + bytesPerPixel;
    uint8_t* row = above + rowBytes + slack + bytesPerPixel;
    const auto toRGB32 = __builtin_cpu_supports("ssse3") ? toRGB32Streaming : toRGB32Scalar;
    bool whole = true;
    for (int y = 0; y < height && whole; ++y) {
        const uint8_t* raw = filtered + size_t(y) * (rowBytes + 1);
        whole = unfilter(raw[0], raw + 1, row, above, rowBytes);
        toRGB32(row, reinterpret_cast<QRgb*>(image + size_t(y) * bytesPerLine), width);
        std::swap(above, row);
    }
    _mm_sfence();
    if (!whole) {
        return false;
    }

    if (layout->dotsPerMetre) {
        target.setDotsPerMeterX(layout->dotsPerMetre->first);
        target.setDotsPerMeterY(layout->dotsPerMetre->second);
    }
    if (layout->sRGB) {
        target.setColorSpace(QColorSpace::SRgb);
    }
    return true;
}

} // namespace OpaquePngDecoder
