#pragma once

#include <QImage>

#include <optional>
#include <vector>

// A strip of black and white cells at the left of every page row that holds
// the row's own index (12 bits and their complement, 2 px each), so that a
// stitched long image can be read back row by row.
namespace IndexStrip {

inline constexpr int left = 24;
inline constexpr int width = 48;

// Writes `index` into row `y` of an RGB32 image.
void write(QImage& image, int y, int index);
// Writes every row's own index.
void writeEveryRow(QImage& page);
// The index row `y` holds; none for a row without a whole strip (a bar).
std::optional<int> read(const QImage& image, int y);
// The page rows an image shows, top to bottom; rows without a strip left out.
std::vector<int> pageRows(const QImage& image);

} // namespace IndexStrip
