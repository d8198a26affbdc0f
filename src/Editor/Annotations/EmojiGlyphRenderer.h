#pragma once

#include "Utilities/PointImage.h"

#include <QString>

// Renders an emoji once per distinct string into a 128 x 128 point picture
// and keeps it for the life of the process. Main thread only.
namespace EmojiGlyphRenderer {

inline constexpr double glyphPoints = 128;

PointImage image(const QString& emoji);
// Number of distinct strings rendered so far.
int cachedCount();

} // namespace EmojiGlyphRenderer
