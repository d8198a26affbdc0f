#include "ScrollCapture/Stitching/OverlapCheck.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Per byte, what rendering jitter may change without the content changing.
constexpr int channelTolerance = 8;
// Blocks of rows changed in place that any confirmed shift may have.
constexpr int fewChangedBlocks = 3;

// Agreeing rows a shift needs: a quarter of the overlap, at least 2, and 8
// are plenty.
int agreeingRowsNeeded(int overlap)
{
    return std::max(2, std::min(8, overlap / 4));
}

QImage asWords(const QImage& image)
{
    return image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

// The bytes [from, to) of every row.
struct ByteSpan {
    int from = 0;
    int to = 0;
};

bool same(const uchar* a, const uchar* b, const ByteSpan& span)
{
    return std::memcmp(a + span.from, b + span.from, size_t(span.to - span.from)) == 0;
}

bool alike(const uchar* a, const uchar* b, const ByteSpan& span)
{
    if (same(a, b, span)) {
        return true;
    }
    for (int x = span.from; x < span.to; ++x) {
        if (std::abs(int(a[x]) - int(b[x])) > channelTolerance) {
            return false;
        }
    }
    return true;
}

// The columns, scroll bar margins left out, where the frames differ at the
// same place; empty when they do not.
ByteSpan changedColumns(const QImage& previous, const QImage& current)
{
    const int width = current.width();
    const int margin = width < 120 ? 0 : width / 48;
    int first = width - margin;
    int last = margin - 1;
    for (int y = 0; y < current.height(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(previous.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(current.constScanLine(y));
        for (int x = margin; x < first; ++x) {
            if (a[x] != b[x]) {
                first = x;
                break;
            }
        }
        for (int x = width - margin - 1; x > last; --x) {
            if (a[x] != b[x]) {
                last = x;
                break;
            }
        }
    }
    if (first > last) {
        return {};
    }
    return { first * 4, (last + 1) * 4 };
}

// How many rows of an image hold each run of bytes, within a span.
class RowCensus {
public:
    RowCensus(const QImage& image, const ByteSpan& span)
        : span_(span)
    {
        hashes_.reserve(size_t(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            hashes_.push_back(hashOf(image.constScanLine(y)));
            ++counts_[hashes_.back()];
        }
    }

    size_t hashOf(const uchar* row) const { return qHashBits(row + span_.from, size_t(span_.to - span_.from)); }

    // Whether no row but `place` holds the bytes of `row`.
    bool onlyAt(const uchar* row, int place) const
    {
        const size_t hash = hashOf(row);
        const auto found = counts_.find(hash);
        const int rows = found == counts_.end() ? 0 : found->second;
        const bool atPlace = place >= 0 && size_t(place) < hashes_.size() && hashes_[size_t(place)] == hash;
        return rows - (atPlace ? 1 : 0) == 0;
    }

private:
    ByteSpan span_;
    std::vector<size_t> hashes_;
    std::unordered_map<size_t, int> counts_;
};

// What the rows of the overlap say about a shift.
struct RowTally {
    // Rows that show the previous frame's row at the shift and not the one
    // at their own place.
    std::vector<int> agreeing;
    // Rows that show neither: content changed in place, and their runs.
    int changedRows = 0;
    int changedBlocks = 0;
};

RowTally tally(const QImage& previous, const QImage& current, const ByteSpan& span, int shift)
{
    RowTally result;
    bool inBlock = false;
    for (int i = std::max(-shift, 0); i < current.height() - std::max(shift, 0); ++i) {
        const uchar* row = current.constScanLine(i);
        const bool moved = alike(row, previous.constScanLine(i + shift), span);
        const bool stayed = shift == 0 ? moved : alike(row, previous.constScanLine(i), span);
        if (moved && (shift == 0 || !stayed)) {
            result.agreeing.push_back(i);
            inBlock = false;
        } else if (!moved && !stayed) {
            ++result.changedRows;
            result.changedBlocks += inBlock ? 0 : 1;
            inBlock = true;
        }
    }
    return result;
}

// Whether the agreeing rows that carry detail (not copies of a row next to
// them) are, mostly and in number, found in `census` only at their place:
// `offset` + i + shift for row i.
bool agreementPinsShift(const RowCensus& census, int offset, const QImage& current, const ByteSpan& span, int shift,
    const std::vector<int>& agreeing, int needed)
{
    const int h = current.height();
    int detailed = 0;
    int pinned = 0;
    for (int i : agreeing) {
        const uchar* row = current.constScanLine(i);
        const bool smooth = (i > 0 && same(row, current.constScanLine(i - 1), span))
            || (i + 1 < h && same(row, current.constScanLine(i + 1), span));
        if (!smooth) {
            ++detailed;
            pinned += census.onlyAt(row, offset + i + shift) ? 1 : 0;
        }
    }
    return pinned >= needed && 2 * pinned >= detailed;
}

// The two frames in 32-bit words, the columns that changed between them, and
// what the rows of their overlap say about a shift.
struct Overlap {
    QImage previous;
    QImage current;
    ByteSpan span;
    RowTally rows;
    int needed = 0;
};

enum class Verdict { refused, confirmed, examine };

// The checks every shift must pass; `examine` hands the overlap on to the
// checks of its kind.
Verdict firstVerdict(const QImage& previousImage, const QImage& currentImage, int shift, Overlap& overlap)
{
    if (previousImage.isNull() || previousImage.size() != currentImage.size()
        || previousImage.format() != currentImage.format()) {
        return Verdict::refused;
    }
    const int h = currentImage.height();
    if (std::abs(shift) >= h) {
        return Verdict::refused;
    }
    overlap.previous = asWords(previousImage);
    overlap.current = asWords(currentImage);
    overlap.span = changedColumns(overlap.previous, overlap.current);
    if (overlap.span.from >= overlap.span.to) {
        // Nothing moved: only a shift of 0 explains that.
        return shift == 0 ? Verdict::confirmed : Verdict::refused;
    }
    overlap.rows = tally(overlap.previous, overlap.current, overlap.span, shift);
    overlap.needed = agreeingRowsNeeded(h - std::abs(shift));
    return int(overlap.rows.agreeing.size()) < overlap.needed ? Verdict::refused : Verdict::examine;
}

} // namespace

bool OverlapCheck::confirms(const QImage& previous, const QImage& current, int shift)
{
    Overlap overlap;
    const Verdict verdict = firstVerdict(previous, current, shift, overlap);
    if (verdict != Verdict::examine) {
        return verdict == Verdict::confirmed;
    }
    if (overlap.rows.changedBlocks <= fewChangedBlocks) {
        return true;
    }
    // Many places changed in place (animations that move with the page): the
    // agreeing rows must pin the shift down. Repeated content, which is what
    // lets a wrong shift fit, agrees at other shifts too.
    const RowCensus census(overlap.previous, overlap.span);
    return agreementPinsShift(census, 0, overlap.current, overlap.span, shift, overlap.rows.agreeing, overlap.needed);
}

bool OverlapCheck::confirmsAfterBreak(
    const QImage& previous, const QImage& current, int shift, const QImage& longImage, int previousTop)
{
    Overlap overlap;
    const Verdict verdict = firstVerdict(previous, current, shift, overlap);
    if (verdict != Verdict::examine) {
        return verdict == Verdict::confirmed;
    }
    // Far down the page, look-alike rows agree here and there while the rest
    // differs: whatever changed in place must not outweigh what agrees.
    if (overlap.rows.changedRows > int(overlap.rows.agreeing.size())) {
        return false;
    }
    if (overlap.rows.changedBlocks <= fewChangedBlocks) {
        return true;
    }
    // Rows that repeat further apart than a frame is high are found once in
    // the previous frame, but more than once in the long image.
    if (longImage.isNull() || longImage.width() != previous.width() || longImage.format() != previous.format()) {
        return false;
    }
    const RowCensus census(asWords(longImage), overlap.span);
    return agreementPinsShift(
        census, previousTop, overlap.current, overlap.span, shift, overlap.rows.agreeing, overlap.needed);
}
