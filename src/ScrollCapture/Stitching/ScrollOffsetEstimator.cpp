/*
 * Estimates a scroll offset from exact equality of gray rows, without tolerating any difference.
 * Both frames are reduced to at most 96 columns and split into three column bands; examine finds
 * each band's changed region and lets it vote for every offset at which that region matches
 * itself. exactOverlap needs a single offset backed by at least two bands, then counts the rows
 * that prove it before returning a result. Anything ambiguous or thinly supported gives no
 * estimate.
 */
#include "ScrollCapture/Stitching/ScrollOffsetEstimator.h"

#include "ScrollCapture/Stitching/GrayReduction.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int grayColumns = 96;

// Columns are the half-open range [from, to). A band may hold several votes when its content
// repeats, a single 0 when nothing in it changed, or none when it lacks texture or no offset fits.
struct ColumnBand {
    int from = 0;
    int to = 0;
    // The changed region [top, bottom).
    int top = 0;
    int bottom = 0;
    bool takesPart = false;
    bool moving = false;
    std::vector<int> votes;
};

class GrayPair {
public:
    GrayPair(std::vector<uint8_t> next, std::vector<uint8_t> previous, int width, int height)
        : m_next(std::move(next))
        , m_previous(std::move(previous))
        , m_width(width)
        , m_height(height)
    {
    }

    int height() const { return m_height; }

    // Whether row i of the new frame equals row j of the previous one in the band.
    bool same(const ColumnBand& band, int i, int j) const
    {
        // Both buffers are packed at m_width bytes per row without padding. Widening the row index
        // first keeps the offset out of int arithmetic.
        return std::memcmp(m_next.data() + size_t(i) * m_width + band.from,
                   m_previous.data() + size_t(j) * m_width + band.from, size_t(band.to - band.from))
            == 0;
    }

    bool textured(const ColumnBand& band, int y) const
    {
        // Texture in either frame is enough. Each pixel is compared with the band's first pixel,
        // so a row counts once one of them differs by more than 19 gray levels.
        for (const auto* frame : { &m_next, &m_previous }) {
            const uint8_t* row = frame->data() + size_t(y) * m_width;
            for (int x = band.from; x < band.to; ++x) {
                if (std::abs(row[x] - row[band.from]) > 19) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    std::vector<uint8_t> m_next;
    std::vector<uint8_t> m_previous;
    int m_width;
    int m_height;
};

void examine(const GrayPair& pair, ColumnBand& band)
{
    const int h = pair.height();
    // Rows equal in place are trimmed from both ends, which removes fixed headers and footers from
    // the comparison. In an unchanged band top reaches h, and the second loop then stops at once.
    while (band.top < h && pair.same(band, band.top, band.top)) {
        ++band.top;
    }
    band.bottom = h;
    while (band.bottom > band.top && pair.same(band, band.bottom - 1, band.bottom - 1)) {
        --band.bottom;
    }
    int textured = 0;
    for (int y = 0; y < h; ++y) {
        textured += pair.textured(band, y) ? 1 : 0;
    }
    // A nearly blank band would match at many offsets, so it gets no vote. A height of 200 asks
    // for 20 textured rows, one of 30 for 4.
    band.takesPart = textured >= (h >= 40 ? h / 10 : 4);
    if (!band.takesPart) {
        return;
    }
    if (band.top >= band.bottom) {
        band.votes.push_back(0);
        return;
    }
    band.moving = true;
    const int changedRows = band.bottom - band.top;
    // The tolerance is the smallest overlap an offset must leave. With 100 changed rows offsets
    // run from -50 to 50; with 6 rows from -2 to 2; with 3 the limit is negative and the loop does
    // not run.
    const int tolerance = changedRows < 8 ? 4 : changedRows / 2;
    const int limit = changedRows - tolerance;
    for (int d = -limit; d <= limit; ++d) {
        if (d == 0) {
            continue;
        }
        bool fits = true;
        // The bounds keep both i and i + d inside the changed region; the first unequal row rules
        // the offset out.
        for (int i = band.top + std::max(-d, 0); i < band.bottom - std::max(d, 0) && fits; ++i) {
            fits = pair.same(band, i, i + d);
        }
        if (fits) {
            band.votes.push_back(d);
        }
    }
}

} // namespace

std::optional<ScrollOffsetEstimate> ScrollOffsetEstimator::exactOverlap(const QImage& from, const QImage& to)
{
    // At the minimum width of 12 the bands are columns 2 to 3, 4 to 7 and 8 to 9, so none is
    // empty.
    if (from.isNull() || from.size() != to.size() || from.width() < 12 || from.height() < 8) {
        return std::nullopt;
    }
    const int w = std::min(from.width(), grayColumns);
    const int h = from.height();
    auto next = GrayReduction::gray(from, w, GrayReduction::Resample::nearest);
    auto previous = GrayReduction::gray(to, w, GrayReduction::Resample::nearest);
    if (!next || !previous) {
        return std::nullopt;
    }
    const GrayPair pair(std::move(*next), std::move(*previous), w, h);
    ColumnBand bands[3];
    bands[0].from = 2;
    bands[0].to = w / 3;
    bands[1].from = w / 3;
    bands[1].to = 2 * w / 3;
    bands[2].from = 2 * w / 3;
    bands[2].to = w - 2;
    std::map<int, int> tally;
    bool anyMoving = false;
    for (ColumnBand& band : bands) {
        examine(pair, band);
        anyMoving = anyMoving || band.moving;
        for (int d : band.votes) {
            ++tally[d];
        }
    }
    std::vector<int> winners;
    for (const auto& [d, count] : tally) {
        if (count >= 2) {
            winners.push_back(d);
        }
    }
    // Two offsets with two votes each cannot be told apart, so a tie is refused just like a lack
    // of agreement.
    if (winners.size() != 1) {
        return std::nullopt;
    }
    const int d = winners.front();
    if (d == 0) {
        // Two unchanged bands outvote the third, yet if that one moved the frame is not still and
        // the zero is not accepted.
        if (anyMoving) {
            return std::nullopt;
        }
        return ScrollOffsetEstimate { 0, 0, true };
    }

    std::vector<int> verified;
    // A row supports d only if at least two bands that voted for it match there and also differ in
    // place. Without the second condition, blank or static rows would count as proof of movement.
    for (int i = std::max(-d, 0); i < h - std::max(d, 0); ++i) {
        int count = 0;
        for (const ColumnBand& band : bands) {
            const bool voted = std::find(band.votes.begin(), band.votes.end(), d) != band.votes.end();
            if (voted && i >= band.top && i < band.bottom && i + d >= band.top && i + d < band.bottom
                && pair.same(band, i, i + d) && !pair.same(band, i, i)) {
                ++count;
            }
        }
        if (count >= 2) {
            verified.push_back(i);
        }
    }
    // The proof must be both large and spread out: 200 rows need 10 verified rows whose first and
    // last lie at least 66 rows apart.
    const size_t needed = h >= 80 ? size_t(h / 20) : 4;
    if (verified.size() < needed || verified.empty() || verified.back() - verified.front() < h / 3) {
        return std::nullopt;
    }
    // Content that moved up joins at the middle verified row, which lies inside the overlap. A
    // negative offset has no join row.
    if (d > 0) {
        return ScrollOffsetEstimate { double(d), verified[verified.size() / 2], false };
    }
    return ScrollOffsetEstimate { double(d), 0, true };
}
