#pragma once

#include <QtGlobal>

// Bounds that keep a document from exhausting memory or time. Each is named in
// `vistel agent help` and the README.
namespace AgentLimits {

inline constexpr qint64 maxSpecBytes = 1024 * 1024;
inline constexpr int maxAnnotations = 500;
inline constexpr int maxTextLength = 2000;
// Text is drawn glyph by glyph as outlines: its cost grows with every character.
inline constexpr qint64 maxTextCharacters = 10000;
// The estimated peak memory of a render (AgentRenderEstimate), and the pixels
// it draws: four times a 16384 x 16384 image.
inline constexpr qint64 maxRenderMiB = 1536;
inline constexpr qint64 maxDrawnPixels = 4LL * 16384 * 16384;

} // namespace AgentLimits
