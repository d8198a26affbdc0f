/*
 * Takes PNG bytes apart for the tests using only zlib and libpng. `chunks` comes first: it splits
 * and verifies the file, and the functions for types, header, resolution and image data work on
 * the list it returns. `decodeWithLibpng` starts from the raw bytes instead. Bad or absent input
 * is reported as an empty optional or a null image.
 */
#include "PngInspection.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

namespace PngInspection {

namespace {

uint32_t readBigEndian32(const char* p)
{
    // Read as unsigned, because a plain char may be signed and a byte such as 0x89 would then
    // spread ones over the higher bits.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | uint32_t(u[3]);
}

} // namespace

std::optional<std::vector<Chunk>> chunks(const QByteArray& png)
{
    static const char signature[8] = { char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1A), '\n' };
    if (png.size() < 8 || std::memcmp(png.constData(), signature, 8) != 0) {
        return std::nullopt;
    }
    std::vector<Chunk> result;
    qsizetype at = 8;
    while (at < png.size()) {
        // Even an empty chunk takes 12 bytes: length, type and CRC. This also keeps the
        // subtraction in the next check from going negative.
        if (png.size() - at < 12) {
            return std::nullopt;
        }
        const uint32_t length = readBigEndian32(png.constData() + at);
        // The length is compared with what is left and not added to `at`, so a huge value is
        // turned away before anything is read with it.
        if (length > 0x7FFFFFFFu || qsizetype(length) > png.size() - at - 12) {
            return std::nullopt;
        }
        Chunk chunk { png.mid(at + 4, 4), png.mid(at + 8, length) };
        const uint32_t stored = readBigEndian32(png.constData() + at + 8 + length);
        // The CRC starts at the type, four bytes past the length, hence `length + 4` bytes.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + at + 4), uInt(length + 4));
        if (stored != uint32_t(crc)) {
            return std::nullopt;
        }
        result.push_back(std::move(chunk));
        // IHDR starts at 8 and has 13 bytes of payload, so the next chunk starts at 8 + 12 + 13 =
        // 33.
        at += 12 + qsizetype(length);
    }
    return result;
}

std::vector<QByteArray> chunkTypes(const std::vector<Chunk>& chunks)
{
    std::vector<QByteArray> types;
    for (const Chunk& c : chunks) {
        types.push_back(c.type);
    }
    return types;
}

std::optional<Header> header(const std::vector<Chunk>& chunks)
{
    // IHDR has to come first with exactly 13 bytes, which makes the fixed offsets below valid.
    if (chunks.empty() || chunks.front().type != "IHDR" || chunks.front().payload.size() != 13) {
        return std::nullopt;
    }
    const QByteArray& p = chunks.front().payload;
    return Header { readBigEndian32(p.constData()), readBigEndian32(p.constData() + 4), uint8_t(p[8]), uint8_t(p[9]),
        uint8_t(p[10]), uint8_t(p[11]), uint8_t(p[12]) };
}

std::optional<PixelsPerUnit> physicalSize(const std::vector<Chunk>& chunks)
{
    for (const Chunk& c : chunks) {
        if (c.type == "pHYs" && c.payload.size() == 9) {
            return PixelsPerUnit { readBigEndian32(c.payload.constData()), readBigEndian32(c.payload.constData() + 4),
                uint8_t(c.payload[8]) };
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> inflatedImageData(const std::vector<Chunk>& chunks)
{
    // One zlib stream runs across all IDAT chunks, so they must be joined before inflating.
    QByteArray compressed;
    for (const Chunk& c : chunks) {
        if (c.type == "IDAT") {
            compressed += c.payload;
        }
    }
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK) {
        return std::nullopt;
    }
    QByteArray out;
    char buffer[1 << 16];
    zs.next_in = reinterpret_cast<Bytef*>(compressed.data());
    zs.avail_in = uInt(compressed.size());
    int status = Z_OK;
    // Inflates 64 KiB at a time until the status changes. If the input runs out early, inflate
    // reports an error and not the end of the stream, so a cut or missing stream gives nothing.
    while (status == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        status = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
    }
    inflateEnd(&zs);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

QImage decodeWithLibpng(const QByteArray& png)
{
    png_image image;
    // libpng requires the structure to be zeroed and its version set before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.constData(), size_t(png.size()))) {
        return {};
    }
    // libpng converts any PNG to this layout, which matches the byte order and straight alpha of
    // the QImage created below.
    image.format = PNG_FORMAT_RGBA;
    QImage out(int(image.width), int(image.height), QImage::Format_RGBA8888);
    if (!png_image_finish_read(&image, nullptr, out.bits(), png_int_32(out.bytesPerLine()), nullptr)) {
        png_image_free(&image);
        return {};
    }
    return out;
}

} // namespace PngInspection
