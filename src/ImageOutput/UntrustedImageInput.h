#pragma once

#include "Utilities/PointImage.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Files and bytes that arrive from outside (the clipboard, the command line):
// only regular files of bounded size are read, and images are decoded with a
// size check and an allocation limit, so a FIFO, a device or a decompression
// bomb cannot hang or exhaust the program.
namespace UntrustedImageInput {

inline constexpr qint64 maxFileBytes = 256LL * 1024 * 1024;
inline constexpr qint64 maxPixelCount = 16384LL * 16384;

// Whether the path names a regular file (following symbolic links).
bool isRegularFile(const QString& path);
// The size of the file the path names (following links); -1 when unknown.
qint64 fileSize(const QString& path);
// The bytes of a regular file of at most maxBytes; nothing otherwise.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes = maxFileBytes);
// The pixel size an image's header declares, without decoding it; invalid
// when the bytes are no accepted image or do not say.
QSize declaredSize(const QByteArray& bytes);
// The image in the bytes at one point per pixel; nothing when the bytes are no
// whole PNG, JPEG, GIF, BMP, WebP or TIFF image (told by content), or the
// image is larger than the limits.
std::optional<PointImage> decodeImage(const QByteArray& bytes);

} // namespace UntrustedImageInput
