// Pages whose content changes between two grabs: small animations that move
// with the page (spinners, avatars, emoji in a chat), a banner that changes
// in place above scrolling content, big sticky bars around a middle that
// changes while the page stands still, and a listing whose lines repeat but
// for their numbers. Every numbered page row carries its index, so that the
// stitched long image can be read back row by row.
#include "ScrollCapture/Stitching/ScrollFrameMatcher.h"
#include "ScrollCapture/Stitching/ScrollOffsetEstimator.h"
#include "ScrollCapture/Stitching/ScrollStitcher.h"

#include "support/scroll/GeneratedPage.h"
#include "support/scroll/IndexStrip.h"
#include "support/scroll/NumberedLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Match = ScrollFrameMatcher::Match;
using Outcome = ScrollStitcher::Outcome;

constexpr int pageWidth = 600;
constexpr int pageHeight = 4000;
constexpr int animationSide = 28;

const QImage& chatPage()
{
    static const QImage page = [] {
        QImage image = generatedPage(pageWidth, pageHeight, 21);
        IndexStrip::writeEveryRow(image);
        return image;
    }();
    return page;
}

// Lines of three kinds repeated down a listing; only the numbers, in the
// middle rows of each line, tell lines apart.
const QImage& listingPage()
{
    static const QImage page = numberedLines(pageWidth, pageHeight, 3, 7);
    return page;
}

// A scrolling view: what it shows scrolled to a page row at a moment (a
// tick), and which of its rows show the page.
struct View {
    std::string name;
    const QImage* page = nullptr;
    int height = 0;
    std::function<QImage(int top, uint32_t tick)> frame;
    int contentTop = 0;
    int contentBottom = 0;
};

// `count` animations in every view height, fixed to the page, each showing
// something new at every tick.
View animatedChat(int count)
{
    constexpr int height = 500;
    return { std::to_string(count) + " animations", &chatPage(), height,
        [count](int top, uint32_t tick) {
            QImage frame = frameAt(chatPage(), top, height);
            for (int k = 0; count > 0 && k * (height / count) < pageHeight; ++k) {
                const QRect area(IndexStrip::left + IndexStrip::width + 40 + (k * 157) % 440,
                    17 + k * (height / count) - top, animationSide, animationSide);
                scribble(frame, area, tick * 7919u + uint32_t(k));
            }
            return frame;
        },
        0, height };
}

// A header, under it a banner that changes at every tick, a footer.
View changingBanner()
{
    constexpr int height = 500;
    return { "changing banner", &chatPage(), height,
        [](int top, uint32_t tick) {
            QImage frame = frameAt(chatPage(), top, height);
            drawBar(frame, QRect(0, 0, pageWidth, 40), 31);
            scribble(frame, QRect(0, 40, pageWidth, 30), tick);
            drawBar(frame, QRect(0, height - 30, pageWidth, 30), 32);
            return frame;
        },
        70, height - 30 };
}

// A header and a footer of a fifth of the height each, two fifths together,
// around a middle that shows something new at every tick.
View stickyBarsAroundChange()
{
    constexpr int height = 500;
    constexpr int bar = height / 5;
    return { "sticky bars around a changing middle", &chatPage(), height,
        [](int top, uint32_t tick) {
            QImage frame = frameAt(chatPage(), top, height);
            drawBar(frame, QRect(0, 0, pageWidth, bar), 41);
            scribble(frame, QRect(0, bar, pageWidth, height - 2 * bar), tick);
            drawBar(frame, QRect(0, height - bar, pageWidth, bar), 42);
            return frame;
        },
        bar, height - bar };
}

// The listing under a header and a banner that changes at every tick, above
// a footer.
View numberedListing()
{
    constexpr int height = 300;
    return { "numbered listing", &listingPage(), height,
        [](int top, uint32_t tick) {
            QImage frame = frameAt(listingPage(), top, height);
            drawBar(frame, QRect(0, 0, pageWidth, 40), 101);
            drawBar(frame, QRect(0, 40, pageWidth, 24), tick % 2 + 1);
            drawBar(frame, QRect(0, height - 30, pageWidth, 30), 102);
            return frame;
        },
        64, height - 30 };
}

// The numbered page rows in [from, to).
std::vector<int> numberedRows(const QImage& page, int from, int to)
{
    return IndexStrip::pageRows(frameAt(page, from, to - from));
}

TEST(ScrollChangingContentTest, TheMatcherGivesTheTrueMoveOrNone)
{
    enum class Truth {
        // Exactly the move, joined inside the rows that show the page.
        move,
        // Nothing to append.
        identical,
        // No overlap: no answer.
        none,
        // Look-alike rows: the move, or no answer.
        moveOrNone,
    };
    struct Case {
        View view;
        int move;
        Truth truth;
    };
    std::vector<Case> cases;
    for (int count = 0; count <= 8; ++count) {
        for (int move : { 80, 160, 23, -60 }) {
            cases.push_back({ animatedChat(count), move, Truth::move });
        }
    }
    for (int move : { 80, 160, -60 }) {
        cases.push_back({ changingBanner(), move, Truth::move });
    }
    cases.push_back({ stickyBarsAroundChange(), 0, Truth::identical });
    for (int move : { 24, 72, 100, -60 }) {
        cases.push_back({ numberedListing(), move, Truth::moveOrNone });
    }
    for (int jump : { 207, 216, 240, 288, 301, 360, 432, 505, 720, -301, -432 }) {
        cases.push_back({ numberedListing(), jump, Truth::none });
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.name << ", moved by " << c.move);
        const int from = 1500;
        const Match match
            = ScrollFrameMatcher::match(c.view.frame(from, 1), c.view.frame(from + c.move, 2), std::nullopt, true);
        switch (c.truth) {
        case Truth::move:
            EXPECT_EQ(match.kind, Match::Kind::shift);
            EXPECT_EQ(match.shift, c.move);
            EXPECT_GE(match.joinRow, c.view.contentTop + std::max(-c.move, 0));
            EXPECT_LT(match.joinRow, c.view.contentBottom - std::max(c.move, 0));
            break;
        case Truth::identical:
            EXPECT_EQ(match, Match::identical());
            break;
        case Truth::none:
            EXPECT_EQ(match.kind, Match::Kind::unknown) << "claimed shift " << match.shift;
            break;
        case Truth::moveOrNone:
            if (match.kind != Match::Kind::unknown) {
                EXPECT_EQ(match, Match::shiftBy(c.move, match.joinRow));
            }
            break;
        }
    }
}

struct Stitched {
    std::vector<Outcome> outcomes;
    std::vector<int> rows;
    int height = 0;
    bool incomplete = false;
};

// One grab at every scroll position, each at the next tick.
Stitched stitch(const View& view, const std::vector<int>& tops)
{
    ScrollStitcher stitcher(std::make_unique<ScrollOffsetEstimator>(), 100);
    Stitched result;
    uint32_t tick = 1;
    for (int top : tops) {
        result.outcomes.push_back(stitcher.add(PointImage::fromPixels(view.frame(top, tick++), 1.0)));
    }
    result.incomplete = stitcher.isIncomplete();
    const auto image = stitcher.takeImage();
    if (image) {
        result.height = image->pixels.height();
        result.rows = IndexStrip::pageRows(image->pixels);
    }
    return result;
}

std::vector<int> scrolledBy(int from, int step, int grabs)
{
    std::vector<int> tops;
    for (int i = 0; i < grabs; ++i) {
        tops.push_back(from + i * step);
    }
    return tops;
}

// The views whose content changes while they scroll.
std::vector<View> scrollingViews()
{
    std::vector<View> views;
    for (int count = 0; count <= 8; ++count) {
        views.push_back(animatedChat(count));
    }
    views.push_back(changingBanner());
    return views;
}

TEST(ScrollChangingContentTest, TheLongImageHasEveryRowOnce)
{
    for (const View& view : scrollingViews()) {
        SCOPED_TRACE(view.name);
        const std::vector<int> tops = scrolledBy(1000, 80, 12);
        const Stitched result = stitch(view, tops);
        EXPECT_EQ(result.outcomes, std::vector<Outcome>(tops.size(), Outcome::appended));
        EXPECT_FALSE(result.incomplete);
        EXPECT_EQ(
            result.rows, numberedRows(*view.page, tops.front() + view.contentTop, tops.back() + view.contentBottom));
    }

    // The page stands still: the first grab is the long image.
    const View sticky = stickyBarsAroundChange();
    const Stitched still = stitch(sticky, std::vector<int>(6, 1000));
    EXPECT_EQ(still.outcomes,
        (std::vector<Outcome> { Outcome::appended, Outcome::unchanged, Outcome::unchanged, Outcome::unchanged,
            Outcome::unchanged, Outcome::unchanged }));
    EXPECT_FALSE(still.incomplete);
    EXPECT_EQ(still.height, sticky.height);

    // A jump past the visible lines of the listing is refused, and so is
    // every grab after it: they have nothing in common with the last one
    // placed.
    const View listing = numberedListing();
    std::vector<int> tops = scrolledBy(1000, 48, 6);
    for (int top : scrolledBy(tops.back() + 301, 48, 4)) {
        tops.push_back(top);
    }
    const Stitched jumped = stitch(listing, tops);
    EXPECT_TRUE(jumped.incomplete);
    EXPECT_EQ(jumped.rows, numberedRows(listingPage(), 1000 + listing.contentTop, 1240 + listing.contentBottom));
}

TEST(ScrollChangingContentTest, AfterARefusedJumpThePageIsPickedUpAgainWhereItComesBack)
{
    // Scrolled on, a jump past the view that is refused, then back among the
    // rows captured and on from there: the long image goes on where the page
    // came back, with every row once.
    for (const View& view : scrollingViews()) {
        SCOPED_TRACE(view.name);
        std::vector<int> tops = scrolledBy(1000, 80, 5);
        tops.push_back(tops.back() + 900);
        for (int top : scrolledBy(tops[4] + 60, 80, 5)) {
            tops.push_back(top);
        }
        const Stitched result = stitch(view, tops);
        std::vector<Outcome> expected(tops.size(), Outcome::appended);
        expected[5] = Outcome::rejected;
        EXPECT_EQ(result.outcomes, expected);
        EXPECT_FALSE(result.incomplete);
        EXPECT_EQ(
            result.rows, numberedRows(*view.page, tops.front() + view.contentTop, tops.back() + view.contentBottom));
    }
}

} // namespace
