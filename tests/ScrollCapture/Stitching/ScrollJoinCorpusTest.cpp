// Joins of frames over content whose rows look alike: a table of repeated
// lines that differ only in a narrow strip, as line numbers do. Every page row
// carries its own index in that strip, so the long image can be read back row
// by row: nothing may be missing or repeated, whatever the frames did.
#include "ScrollCapture/Stitching/ScrollFrameMatcher.h"
#include "ScrollCapture/Stitching/ScrollOffsetEstimator.h"
#include "ScrollCapture/Stitching/ScrollStitcher.h"

#include "support/scroll/GeneratedPage.h"
#include "support/scroll/IndexStrip.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <optional>
#include <vector>

namespace {

using Match = ScrollFrameMatcher::Match;
using Outcome = ScrollStitcher::Outcome;

constexpr int pageWidth = 480;
constexpr int pageHeight = 4000;
constexpr int linePitch = 24;
constexpr int viewHeight = 300;
constexpr int headerHeight = 40;
constexpr int bannerHeight = 24;
constexpr int footerHeight = 30;
// Viewport rows [contentTop, contentBottom) show the page.
constexpr int contentTop = headerHeight + bannerHeight;
constexpr int contentBottom = viewHeight - footerHeight;
constexpr int visibleContent = contentBottom - contentTop;

// Lines of three kinds repeated down the page, each drawn the same every
// time, with a grey rule under each line; only the index strip tells rows
// apart.
QImage tablePage()
{
    QImage page(pageWidth, pageHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QImage glyphs = generatedPage(pageWidth, 3 * linePitch, 7);
    {
        QPainter painter(&page);
        for (int top = 0; top < pageHeight; top += linePitch) {
            const int kind = (top / linePitch) % 3;
            painter.drawImage(QRect(IndexStrip::left + IndexStrip::width + 16, top + 4, 360, linePitch - 8), glyphs,
                QRect(40, kind * linePitch + 4, 360, linePitch - 8));
            painter.fillRect(0, top + linePitch - 1, pageWidth, 1, QColor(200, 200, 200));
        }
    }
    IndexStrip::writeEveryRow(page);
    return page;
}

const QImage& page()
{
    static const QImage table = tablePage();
    return table;
}

// The window scrolled to `top`: a sticky header and footer, and under the
// header a banner whose content changes in place with `bannerSeed`.
QImage viewAt(int top, uint32_t bannerSeed)
{
    QImage frame = frameAt(page(), top, viewHeight);
    drawBar(frame, QRect(0, 0, pageWidth, headerHeight), 101);
    drawBar(frame, QRect(0, headerHeight, pageWidth, bannerHeight), bannerSeed);
    drawBar(frame, QRect(0, contentBottom, pageWidth, footerHeight), 102);
    return frame;
}

struct Step {
    int top = 0;
    uint32_t banner = 0;
};

// Steps scrolling down by less than the visible content, sometimes back, the
// banner changing now and then.
std::vector<Step> ordinaryScroll(int from)
{
    std::vector<Step> steps;
    int top = from;
    for (int i = 0; i < 14; ++i) {
        steps.push_back({ top, uint32_t(300 + i / 3) });
        top += i % 5 == 4 ? -37 : 40 + (i * 29) % 120;
    }
    return steps;
}

struct Stitched {
    std::vector<int> rows;
    bool incomplete = false;
};

Stitched stitch(const std::vector<Step>& steps)
{
    ScrollStitcher stitcher(std::make_unique<ScrollOffsetEstimator>(), 100);
    for (const Step& step : steps) {
        stitcher.add(PointImage::fromPixels(viewAt(step.top, step.banner), 1.0));
    }
    const bool incomplete = stitcher.isIncomplete();
    const auto image = stitcher.takeImage();
    return { image ? IndexStrip::pageRows(image->pixels) : std::vector<int> {}, incomplete };
}

void expectRun(const std::vector<int>& rows, int first, int end)
{
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), first);
    EXPECT_EQ(rows.back(), end - 1);
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i], rows[i - 1] + 1) << "after long-image content row " << i - 1;
    }
}

// Jumps past the visible content: multiples of the line pitch and of the
// three-line period, where the frames look most alike, and odd ones.
const std::vector<int> jumps = { visibleContent + 1, 216, 240, 288, 301, 360, 432, 505, 720, 1008 };

TEST(ScrollJoinCorpusTest, TheMatcherFindsTheTrueShiftOrNone)
{
    struct Pair {
        Step previous;
        Step current;
    };
    std::vector<Pair> pairs;
    for (int shift : { 0, 1, 7, 24, 72, 100, 150, visibleContent - 30, -24, -60 }) {
        pairs.push_back({ { 1000, 1 }, { 1000 + shift, 1 } });
        pairs.push_back({ { 1000, 1 }, { 1000 + shift, 2 } });
    }
    for (int jump : jumps) {
        pairs.push_back({ { 1000, 1 }, { 1000 + jump, 1 } });
        pairs.push_back({ { 1000, 1 }, { 1000 + jump, 2 } });
        pairs.push_back({ { 2000, 1 }, { 2000 - jump, 1 } });
    }
    for (const Pair& pair : pairs) {
        const int truth = pair.current.top - pair.previous.top;
        const Match match = ScrollFrameMatcher::match(viewAt(pair.previous.top, pair.previous.banner),
            viewAt(pair.current.top, pair.current.banner), std::nullopt, true);
        SCOPED_TRACE(testing::Message() << "moved by " << truth << ", banner " << pair.previous.banner << " to "
                                        << pair.current.banner);
        if (std::abs(truth) > visibleContent) {
            EXPECT_EQ(match.kind, Match::Kind::unknown) << "claimed shift " << match.shift;
        } else if (truth == 0) {
            EXPECT_NE(match.kind, Match::Kind::shift) << "claimed shift " << match.shift;
        } else if (match.kind != Match::Kind::unknown) {
            EXPECT_EQ(match, Match::shiftBy(truth, match.joinRow));
        }
    }
}

TEST(ScrollJoinCorpusTest, AnOrdinaryScrollStitchesEveryRowOnce)
{
    const std::vector<Step> steps = ordinaryScroll(500);
    int lowest = 0;
    for (const Step& step : steps) {
        lowest = std::max(lowest, step.top);
    }
    const Stitched result = stitch(steps);
    EXPECT_FALSE(result.incomplete);
    expectRun(result.rows, steps.front().top + contentTop, lowest + contentBottom);
}

TEST(ScrollJoinCorpusTest, AJumpPastTheVisibleRowsIsRefusedAndMarked)
{
    for (int jump : jumps) {
        SCOPED_TRACE(testing::Message() << "jump of " << jump << " rows");
        std::vector<Step> steps = ordinaryScroll(500);
        const int lastBefore = steps.back().top;
        int lowest = 0;
        for (const Step& step : steps) {
            lowest = std::max(lowest, step.top);
        }
        // Ordinary scrolling goes on from the far place.
        for (const Step& step : ordinaryScroll(lastBefore + jump)) {
            steps.push_back(step);
        }
        const Stitched result = stitch(steps);
        EXPECT_TRUE(result.incomplete);
        expectRun(result.rows, steps.front().top + contentTop, lowest + contentBottom);
    }
}

} // namespace
