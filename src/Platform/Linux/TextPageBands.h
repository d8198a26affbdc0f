#pragma once

#include <QImage>
#include <QList>

// Horizontal bands of a page of text that can be recognised apart: the page
// is cut only through rows of plain background, never through a line.
namespace TextPageBands {

struct Band {
    int top = 0;
    int height = 0;
    bool operator==(const Band&) const = default;
};

// A band holds at least this many rows with something drawn on them: less
// text is not worth an engine of its own.
constexpr int minimumInkRows = 100;
// Rows of plain background a cut needs, so that it passes between lines and
// not between the parts of one character.
constexpr int minimumGapRows = 4;

// At most maxBands bands covering every row of an 8-bit grey image, top to
// bottom, with about as much text in each; one band when the page has no
// gaps to cut through or too little text.
QList<Band> split(const QImage& gray, int maxBands);

} // namespace TextPageBands
