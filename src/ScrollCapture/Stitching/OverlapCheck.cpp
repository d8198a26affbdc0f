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

// How many rows of a frame hold each run of bytes, within a span.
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
        return rows - (hashes_[size_t(place)] == hash ? 1 : 0) == 0;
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
    // Runs of rows that show neither: content changed in place.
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
            result.changedBlocks += inBlock ? 0 : 1;
            inBlock = true;
        }
    }
    return result;
}

// Whether the agreeing rows that carry detail (not copies of a row next to
// them) are, mostly and in number, found in the previous frame only where
// the shift puts them.
bool agreementPinsShift(const QImage& previous, const QImage& current, const ByteSpan& span, int shift,
    const std::vector<int>& agreeing, int needed)
{
    const RowCensus census(previous, span);
    const int h = current.height();
    int detailed = 0;
    int pinned = 0;
    for (int i : agreeing) {
        const uchar* row = current.constScanLine(i);
        const bool smooth = (i > 0 && same(row, current.constScanLine(i - 1), span))
            || (i + 1 < h && same(row, current.constScanLine(i + 1), span));
        if (!smooth) {
            ++detailed;
            pinned += census.onlyAt(row, i + shift) ? 1 : 0;
        }
    }
    return pinned >= needed && 2 * pinned >= detailed;
}

} // namespace

bool OverlapCheck::confirms(const QImage& previousImage, const QImage& currentImage, int shift)
{
    if (previousImage.isNull() || previousImage.size() != currentImage.size()
        || previousImage.format() != currentImage.format()) {
        return false;
    }
    const int h = currentImage.height();
    if (std::abs(shift) >= h) {
        return false;
    }
    const QImage previous = asWords(previousImage);
    const QImage current = asWords(currentImage);
    const ByteSpan span = changedColumns(previous, current);
    if (span.from >= span.to) {
        // Nothing moved: only a shift of 0 explains that.
        return shift == 0;
    }
    const RowTally rows = tally(previous, current, span, shift);
    const int needed = agreeingRowsNeeded(h - std::abs(shift));
    if (int(rows.agreeing.size()) < needed) {
        return false;
    }
    if (rows.changedBlocks <= fewChangedBlocks) {
        return true;
    }
    // Many places changed in place (animations that move with the page): the
    // agreeing rows must pin the shift down. Repeated content, which is what
    // lets a wrong shift fit, agrees at other shifts too.
    return agreementPinsShift(previous, current, span, shift, rows.agreeing, needed);
}
