/*
 * Replays recorded-style scrolls over a generated page and compares the stitched image with the
 * page itself, pixel for pixel. Views are cut from the page, bars are painted over them, and each
 * goes through one stitcher with the real estimator. The outcome of each step is worked out from
 * the list of tops alone, so a wrong placement shows at the view that caused it, before the final
 * image is compared.
 */
#include "ScrollCapture/Stitching/ScrollOffsetEstimator.h"
#include "ScrollCapture/Stitching/ScrollStitcher.h"

#include "support/scroll/GeneratedPage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Outcome = ScrollStitcher::Outcome;

struct Viewport {
    int height = 0;
    int header = 0;
    int footer = 0;
};

// What the viewport shows with the page scrolled to `top`.
QImage viewAt(const QImage& page, int top, const Viewport& viewport)
{
    QImage frame = frameAt(page, top, viewport.height);
    if (viewport.header > 0) {
        drawBar(frame, QRect(0, 0, frame.width(), viewport.header), 101);
    }
    if (viewport.footer > 0) {
        drawBar(frame, QRect(0, viewport.height - viewport.footer, frame.width(), viewport.footer), 102);
    }
    return frame;
}

// Feeds the views at `tops` to a stitcher and checks that the long image is
// the page from the first top to the lowest bottom, with the header on top
// and the footer at the bottom.
void replay(const QImage& page, const Viewport& viewport, const std::vector<int>& tops)
{
    ScrollStitcher stitcher(std::make_unique<ScrollOffsetEstimator>(), 100);
    int lowest = tops.front();
    for (size_t i = 0; i < tops.size(); ++i) {
        const int top = tops[i];
        // With equal view heights, only a top below the lowest so far brings new rows. In 150,
        // 120, 300, 300 the 120 is revisited, the first 300 appended and the second unchanged.
        Outcome expected = Outcome::revisited;
        if (i == 0 || top > lowest) {
            expected = Outcome::appended;
        } else if (top == tops[i - 1]) {
            expected = Outcome::unchanged;
        }
        ASSERT_EQ(stitcher.add(PointImage::fromPixels(viewAt(page, top, viewport), 2.0)), expected)
            << "view at " << top;
        lowest = std::max(lowest, top);
    }
    // The first replay below ends with 1900 - 0 + 420 = 2320 rows. The bars appear once each,
    // however many views carried them.
    QImage expected = frameAt(page, tops.front(), lowest - tops.front() + viewport.height);
    expected = viewAt(expected, 0, { expected.height(), viewport.header, 0 });
    if (viewport.footer > 0) {
        drawBar(expected, QRect(0, expected.height() - viewport.footer, expected.width(), viewport.footer), 102);
    }
    const auto image = stitcher.takeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, expected);
    EXPECT_EQ(image->pointSize, QSizeF(page.width() / 2.0, expected.height() / 2.0));
}

TEST(ScrollReplayTest, APageWithStickyBarsStitchesBackExactly)
{
    const QImage page = generatedPage(480, 6000, 31);
    replay(page, { 420, 52, 40 },
        { 0, 37, 150, 120, 300, 300, 470, 610, 590, 700, 880, 1050, 1240, 1300, 1460, 1500, 1720, 1900 });
}

TEST(ScrollReplayTest, APageWithoutBarsStitchesBackExactly)
{
    const QImage page = generatedPage(384, 6000, 32);
    replay(page, { 600, 0, 0 }, { 200, 460, 700, 690, 1000, 1290, 1500, 1800, 2100, 2390, 2400, 2700 });
}

TEST(ScrollReplayTest, AFortyRowViewportStitchesBackExactly)
{
    const QImage page = generatedPage(384, 3000, 33);
    std::vector<int> tops;
    // Steps run from 5 to 17 rows, so neighbouring 40-row views share at least 23. This gives 83
    // tops, which stays within the limit of 100 frames set in replay().
    for (int top = 500, i = 0; top < 1400; top += 5 + (i * 7) % 13, ++i) {
        tops.push_back(top);
    }
    replay(page, { 40, 0, 0 }, tops);
}

} // namespace
