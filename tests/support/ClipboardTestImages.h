#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QtEndian>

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

// A well-formed PNG header that claims the given size, followed by a tiny
// image body: what a decompression bomb looks like to a reader asking for the size.
inline QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    char fields[13] = {};
    qToBigEndian(width, fields);
    qToBigEndian(height, fields + 4);
    fields[8] = 8; // bit depth
    fields[9] = 6; // RGBA
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", QByteArray(fields, sizeof fields));
    png += pngChunk("IDAT", qCompress(QByteArray(1024, '\0')).mid(4));
    png += pngChunk("IEND", {});
    return png;
}

// A whole opaque black PNG of the given size, deflated row by row: small to
// hold, slow and large to decode.
inline QByteArray blackPng(quint32 width, quint32 height)
{
    char fields[13] = {};
    qToBigEndian(width, fields);
    qToBigEndian(height, fields + 4);
    fields[8] = 8; // bit depth
    fields[9] = 2; // RGB
    z_stream stream {};
    deflateInit(&stream, Z_BEST_SPEED);
    QByteArray row(qsizetype(width) * 3 + 1, '\0');
    QByteArray deflated;
    char out[1 << 16];
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(row.data());
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            deflated.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", QByteArray(fields, sizeof fields));
    png += pngChunk("IDAT", deflated);
    png += pngChunk("IEND", {});
    return png;
}

} // namespace ClipboardTestImages
