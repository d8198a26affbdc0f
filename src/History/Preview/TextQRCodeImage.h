#pragma once

#include <QImage>
#include <QString>

#include <optional>

// QR codes of history texts: medium error correction, the text's UTF-8 bytes
// in 8-bit mode, black modules on white with a quiet zone of two modules,
// enlarged by whole pixels (nearest neighbour) to at most 1024 pixels a side.
namespace TextQRCodeImage {

inline constexpr int maximumBytes = 1024;
inline constexpr int maximumPixels = 1024;
inline constexpr int quietZoneModules = 2;

// 1 to 1,024 bytes of UTF-8, converted without loss.
bool canEncode(const QString& text);
// floor(1024 / extent), at least 1.
int scale(int extentModules);
// The modules including the quiet zone, one pixel each; nothing for a text
// that cannot be encoded.
std::optional<QImage> modules(const QString& text);
// The modules enlarged by scale(); nothing for a text that cannot be encoded.
std::optional<QImage> make(const QString& text);

} // namespace TextQRCodeImage
