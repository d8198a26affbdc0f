#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

// A long page drawn from a seed: paragraphs of glyph-like text rows, UI bars
// with buttons and smooth gradient bands, on white. The same seed always
// gives the same bytes.
QImage generatedPage(int width, int height, uint32_t seed = 1);

// A bar of buttons drawn over `rect` of the image (a sticky header, a
// footer, a banner); `seed` chooses its content.
void drawBar(QImage& image, const QRect& rect, uint32_t seed);

// Fresh random texture over `rect`: content that changes in place (an
// animation, a banner), new with every seed.
void scribble(QImage& image, const QRect& rect, uint32_t seed);

// Rows [top, top + height) of the page as a frame of its own.
QImage frameAt(const QImage& page, int top, int height);
