#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QtEndian>

#include <span>

#include <zlib.h>

namespace ClipboardTestImages {

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& body)
{
    const QByteArray typed = type + body;
    char length[4];
    qToBigEndian<quint32>(quint32(body.size()), length);
    char crc[4];
    qToBigEndian<quint32>(
        quint32(::crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc);
    return QByteArray(length, 4) + typed + QByteArray(crc, 4);
}

// The signature and header chunk of an 8-bit PNG.
inline QByteArray pngStart(quint32 width, quint32 height, char colorType, bool interlaced = false)
{
    char fields[13] = {};
    qToBigEndian(width, fields);
    qToBigEndian(height, fields + 4);
    fields[8] = 8; // bit depth
    fields[9] = colorType;
    fields[12] = interlaced ? 1 : 0; // Adam7
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", QByteArray(fields, sizeof fields));
}

// A well-formed PNG header that claims the given size, followed by a tiny
// image body: what a decompression bomb looks like to a reader asking for the size.
inline QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    QByteArray png = pngStart(width, height, 6); // RGBA
    png += pngChunk("IDAT", qCompress(QByteArray(1024, '\0')).mid(4));
    png += pngChunk("IEND", {});
    return png;
}

// A whole PNG of the given size with every sample zero, deflated row by row:
// small to hold however large it claims to be.
inline QByteArray zeroPng(quint32 width, quint32 height, char colorType, int bytesPerPixel, bool interlaced)
{
    // Each pass's first column and row, and its steps.
    constexpr quint32 adam7[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 },
        { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    constexpr quint32 whole[1][4] = { { 0, 0, 1, 1 } };
    z_stream stream {};
    deflateInit(&stream, Z_BEST_SPEED);
    QByteArray deflated;
    char out[1 << 16];
    const auto feed = [&](QByteArray* row) {
        stream.next_in = reinterpret_cast<Bytef*>(row ? row->data() : nullptr);
        stream.avail_in = row ? uInt(row->size()) : 0;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, row ? Z_NO_FLUSH : Z_FINISH);
            deflated.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    const auto passes = interlaced ? std::span<const quint32[4]>(adam7) : std::span<const quint32[4]>(whole);
    for (const auto& [x0, y0, dx, dy] : passes) {
        const quint32 columns = width > x0 ? (width - x0 + dx - 1) / dx : 0;
        const quint32 rows = height > y0 ? (height - y0 + dy - 1) / dy : 0;
        if (columns == 0) {
            continue;
        }
        QByteArray row(qsizetype(columns) * bytesPerPixel + 1, '\0');
        for (quint32 y = 0; y < rows; ++y) {
            feed(&row);
        }
    }
    feed(nullptr);
    deflateEnd(&stream);
    QByteArray png = pngStart(width, height, colorType, interlaced);
    png += pngChunk("IDAT", deflated);
    png += pngChunk("IEND", {});
    return png;
}

// A whole black PNG of the given size, interlaced: slow and large to decode
// (the general decoder's work), yet opaque, so that drawing it later costs little.
inline QByteArray interlacedBlackPng(quint32 width, quint32 height)
{
    return zeroPng(width, height, 2, 3, true); // RGB
}

// A wholly transparent PNG: quick to decode, but its alpha makes every
// drawing of it at another size filter all of its pixels.
inline QByteArray transparentPng(quint32 width, quint32 height)
{
    return zeroPng(width, height, 6, 4, false); // RGBA
}

} // namespace ClipboardTestImages
