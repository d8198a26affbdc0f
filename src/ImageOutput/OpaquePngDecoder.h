#pragma once

#include <QByteArray>
#include <QImage>

// A decoder for the PNGs screenshots are usually stored as: 8-bit RGB, not
// interlaced, with no chunk that changes how the pixels or their colours are
// read. It inflates the whole stream at once, which is several times faster
// than the general decoder's streaming inflate on large images, and needs no
// memory beyond the image: the filtered rows are inflated into the tail of
// the image's own buffer and unfiltered from there row by row.
namespace OpaquePngDecoder {

// Decodes the PNG into target as Format_RGB32, with the pixels, resolution
// and colour space the general decoder gives. A null target is allocated
// here; a given one must already have the PNG's size and Format_RGB32.
// Returns false for any PNG it does not take or finds anything wrong with;
// its pixels are then undefined, and the general decoder should judge the
// bytes instead.
bool decode(const QByteArray& png, QImage& target);

} // namespace OpaquePngDecoder
