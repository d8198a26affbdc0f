#include "ScrollCapture/Stitching/OverlapCheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Per byte, what rendering jitter may change without the content changing.
constexpr int channelTolerance = 8;
// Blocks of rows changed in place that a confirmed shift may have.
constexpr int maximumChangedBlocks = 3;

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

bool alike(const uchar* a, const uchar* b, const ByteSpan& span)
{
    if (std::memcmp(a + span.from, b + span.from, size_t(span.to - span.from)) == 0) {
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
    int agreeing = 0;
    int disagreeing = 0;
    int blocks = 0;
    bool inBlock = false;
    for (int i = std::max(-shift, 0); i < h - std::max(shift, 0); ++i) {
        const uchar* row = current.constScanLine(i);
        const bool moved = alike(row, previous.constScanLine(i + shift), span);
        const bool stayed = shift == 0 ? moved : alike(row, previous.constScanLine(i), span);
        if (moved && (shift == 0 || !stayed)) {
            ++agreeing;
            inBlock = false;
        } else if (!moved && !stayed) {
            ++disagreeing;
            if (!inBlock) {
                ++blocks;
                inBlock = true;
            }
        }
    }
    // In place, most of the frame must be as it was: content that changed
    // between sticky bars is one block too.
    if (shift == 0 && disagreeing > agreeing) {
        return false;
    }
    const int overlap = h - std::abs(shift);
    return agreeing >= agreeingRowsNeeded(overlap) && blocks <= maximumChangedBlocks;
}
