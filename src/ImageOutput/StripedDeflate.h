#pragma once

#include "Utilities/HugePageBuffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// One zlib stream of rows compressed on all cores. The rows are cut into
// strips of about stripBytes that are deflated side by side, each primed with
// the last 32 KiB before it as its dictionary and ended on a byte boundary
// (as a sync flush ends), so that the strips join into a single stream;
// their Adler-32 checksums are combined for the trailer. The strips depend
// only on the row length, never on the number of cores, so the bytes are the
// same on every machine. Data of a single strip is compressed on the calling
// thread alone.
namespace StripedDeflate {

inline constexpr size_t stripBytes = size_t(1) << 20;
inline constexpr size_t windowBytes = 32768;

struct Settings {
    int level = 6;
    int strategy = 0;
};

// Writes rows [first, last) (rowBytes each, back to back) to `to`. It is
// called from several threads at once, and may be asked for rows before
// `first` again (they become a strip's dictionary), so it must give the same
// bytes for a row every time.
using RowWriter = std::function<void(int first, int last, uint8_t* to)>;

// Rows in one strip: at least one, at least stripBytes of data.
int rowsPerStrip(size_t rowBytes);

// The complete zlib stream (header, deflate data, Adler-32): its pieces, one
// per strip, follow each other in the stream; they lie in `storage`, packed
// in the order the strips finished.
struct Stream {
    HugePageBuffer storage;
    std::vector<std::span<const uint8_t>> pieces;
};

// The stream of rowCount rows. Throws ImageOutputEncodingError; rethrows what
// the row writer throws.
Stream zlibStream(int rowCount, size_t rowBytes, const RowWriter& rows, Settings settings);

} // namespace StripedDeflate
