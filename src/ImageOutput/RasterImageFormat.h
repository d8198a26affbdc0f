#pragma once

#include <QByteArray>

#include <optional>

// The raster formats accepted from outside, told apart by their first bytes
// (never by a file name), and a check that a file of such a format is whole.
// Vector and scripted formats are not among them: an SVG may reference local
// files and declare any size.
namespace RasterImageFormat {

enum class Format { png, jpeg, gif, bmp, webp, tiff };

std::optional<Format> sniff(const QByteArray& bytes);

// The name QImageReader knows the format by.
QByteArray readerName(Format format);

// False when the bytes end before the image does, where the format shows it
// (JPEG, GIF, BMP): their decoders would fill the missing part with grey.
bool isComplete(const QByteArray& bytes, Format format);

} // namespace RasterImageFormat
