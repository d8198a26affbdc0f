/*
 * Recognises raster files by their leading bytes and checks, without decoding pixels, whether a
 * JPEG, GIF or BMP stops early. sniff() picks the Format that readerName() and isComplete() then
 * switch on. The format passed to isComplete() should be the one sniffed from the same bytes,
 * because the walkers step over the signature without testing it again. The byte helpers do no
 * bounds checks of their own, so each walker compares its position with the size before reading.
 */
#include "ImageOutput/RasterImageFormat.h"

#include <cstdint>

namespace {

unsigned byteAt(const QByteArray& bytes, qsizetype i)
{
    // A plain char may be signed, and 0xFF would then come out as a huge unsigned value and match
    // no marker.
    return static_cast<unsigned char>(bytes.at(i));
}

std::uint32_t little32(const QByteArray& bytes, qsizetype i)
{
    // Lowest byte first: 36 04 00 00 reads as 0x436, or 1078. The top byte is widened before its
    // shift to keep bit 31 unsigned.
    return byteAt(bytes, i) | byteAt(bytes, i + 1) << 8 | byteAt(bytes, i + 2) << 16
        | std::uint32_t(byteAt(bytes, i + 3)) << 24;
}

unsigned little16(const QByteArray& bytes, qsizetype i)
{
    return byteAt(bytes, i) | byteAt(bytes, i + 1) << 8;
}

// Walks the marker segments to the end of the last scan: a whole JPEG ends
// with an EOI marker after its entropy-coded data.
bool jpegIsComplete(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    // Past the two-byte SOI marker.
    qsizetype i = 2;
    bool inScan = false;
    while (i < n) {
        if (inScan) {
            // Entropy-coded data: FF 00 is a data byte, FF D0..D7 a restart marker.
            if (byteAt(bytes, i) != 0xFF) {
                ++i;
                continue;
            }
            if (i + 1 >= n) {
                return false;
            }
            const unsigned next = byteAt(bytes, i + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                // After FF FF only one byte is skipped, since the second FF may itself begin a
                // marker, as in FF FF D9.
                i += next == 0xFF ? 1 : 2;
                continue;
            }
            // A real marker ends the scan; i still points at its FF, so the code below parses it.
            inScan = false;
        }
        if (byteAt(bytes, i) != 0xFF) {
            return false;
        }
        // A marker may be preceded by any number of FF fill bytes.
        while (i < n && byteAt(bytes, i) == 0xFF) {
            ++i;
        }
        if (i >= n) {
            return false;
        }
        const unsigned marker = byteAt(bytes, i++);
        if (marker == 0xD9) {
            return true;
        }
        // Restart markers and TEM stand alone, with no length field to skip.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            continue;
        }
        if (i + 2 > n) {
            return false;
        }
        // Big-endian, and counting its own two bytes: 00 11 moves i by 17, straight to what
        // follows the segment. A length below 2 is therefore malformed.
        const qsizetype length = qsizetype(byteAt(bytes, i)) << 8 | byteAt(bytes, i + 1);
        if (length < 2 || i + length > n) {
            return false;
        }
        i += length;
        // Only SOS (DA) is followed by entropy-coded data. A progressive file has several scans,
        // so the walk goes on until EOI.
        inScan = marker == 0xDA;
    }
    return false;
}

// Walks the blocks of a GIF to its trailer byte.
bool gifIsComplete(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    // The 6-byte signature and the 7-byte screen descriptor.
    if (n < 13) {
        return false;
    }
    // Bit 7 says a table follows; the low three bits give its size as 2^(k+1) entries of 3 bytes.
    // Flags F7 mean 3 << 8, or 768 bytes.
    const auto colorTable = [&](unsigned flags) { return (flags & 0x80) ? qsizetype(3) << ((flags & 0x07) + 1) : 0; };
    qsizetype i = 13 + colorTable(byteAt(bytes, 10));
    // Moves the shared i past length-prefixed blocks up to the empty one that closes them. A
    // length reaching beyond the end just stops the loop, which gives false.
    const auto skipSubBlocks = [&]() {
        while (i < n) {
            const unsigned size = byteAt(bytes, i++);
            if (size == 0) {
                return true;
            }
            i += size;
        }
        return false;
    };
    while (i < n) {
        const unsigned introducer = byteAt(bytes, i++);
        if (introducer == 0x3B) {
            return true;
        }
        if (introducer == 0x21) {
            ++i; // label
            if (!skipSubBlocks()) {
                return false;
            }
        } else if (introducer == 0x2C) {
            // The image descriptor has 9 bytes after its introducer; the last holds the flags of a
            // local colour table.
            if (i + 9 > n) {
                return false;
            }
            i += 9 + colorTable(byteAt(bytes, i + 8));
            ++i; // LZW minimum code size
            if (!skipSubBlocks()) {
                return false;
            }
        } else {
            return false;
        }
    }
    return false;
}

// The pixel array of an uncompressed BMP must be all there; compressed ones
// must hold the size their header states.
bool bmpIsComplete(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    // A 14-byte file header plus the smallest info header, 12 bytes.
    if (n < 26) {
        return false;
    }
    const qint64 offset = little32(bytes, 10);
    const std::uint32_t headerSize = little32(bytes, 14);
    qint64 width = 0;
    qint64 height = 0;
    unsigned bitsPerPixel = 0;
    std::uint32_t compression = 0;
    qint64 imageSize = 0;
    // The 12-byte header stores 16-bit sizes and has no compression field, so compression stays 0.
    if (headerSize == 12) {
        width = little16(bytes, 18);
        height = little16(bytes, 20);
        bitsPerPixel = little16(bytes, 24);
    } else {
        // The last field read below ends at byte 38.
        if (n < 38) {
            return false;
        }
        width = std::int32_t(little32(bytes, 18));
        // Signed, because a negative height marks rows stored top to bottom. It is kept in 64
        // bits, so even the lowest 32-bit value can be negated.
        height = std::int32_t(little32(bytes, 22));
        bitsPerPixel = little16(bytes, 28);
        compression = little32(bytes, 30);
        imageSize = little32(bytes, 34);
    }
    if (width <= 0 || height == 0) {
        return false;
    }
    height = height < 0 ? -height : height;
    const qint64 available = n - offset;
    if (available < 0) {
        return false;
    }
    // 0 is plain RGB; 3 and 6 add channel masks but leave the rows uncompressed.
    if (compression == 0 || compression == 3 || compression == 6) {
        // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which take 16 bytes.
        const qint64 rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
        // Divided, not multiplied: rows times height can exceed 64 bits.
        return rowBytes == 0 || height <= available / rowBytes;
    }
    return imageSize <= available;
}

} // namespace

namespace RasterImageFormat {

std::optional<Format> sniff(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        return Format::png;
    }
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        return Format::jpeg;
    }
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        return Format::gif;
    }
    if (bytes.startsWith("BM")) {
        return Format::bmp;
    }
    // RIFF also wraps other kinds of file, such as WAV, so the type after the 4-byte size decides.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        return Format::webp;
    }
    // The explicit length keeps the zero byte, which would otherwise end the literal. II files are
    // little-endian, MM files big-endian.
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4))) {
        return Format::tiff;
    }
    return std::nullopt;
}

QByteArray readerName(Format format)
{
    switch (format) {
    case Format::png:
        return QByteArrayLiteral("png");
    case Format::jpeg:
        return QByteArrayLiteral("jpeg");
    case Format::gif:
        return QByteArrayLiteral("gif");
    case Format::bmp:
        return QByteArrayLiteral("bmp");
    case Format::webp:
        return QByteArrayLiteral("webp");
    case Format::tiff:
        return QByteArrayLiteral("tiff");
    }
    return {};
}

bool isComplete(const QByteArray& bytes, Format format)
{
    switch (format) {
    case Format::jpeg:
        return jpegIsComplete(bytes);
    case Format::gif:
        return gifIsComplete(bytes);
    case Format::bmp:
        return bmpIsComplete(bytes);
    case Format::png:
    case Format::webp:
    case Format::tiff:
        // Their decoders report a short file themselves.
        return true;
    }
    return false;
}

} // namespace RasterImageFormat
