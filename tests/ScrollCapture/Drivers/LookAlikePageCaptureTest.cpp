// Scrolling captures of pages whose rows look alike (lines drawn the same
// but for their numbers, bands at regular steps) under a fixed header and
// footer and a banner that changes in place, scrolled by hand in uneven
// steps with jumps past the visible rows. Each numbered page row carries its
// index, so that the long image can be read back row by row: it must never
// join a frame where the page does not continue.
#include "ScrollCapture/Drivers/ScrollCapturer.h"

#include "ScriptedCapture.h"
#include "support/scroll/GeneratedPage.h"
#include "support/scroll/IndexStrip.h"
#include "support/scroll/NumberedLines.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

using Outcome = ScrollCapturer::FrameOutcome;

constexpr int pageWidth = 480;
constexpr int pageHeight = 4000;

// The same band (a bar of buttons) every `step` rows over `under`; the
// band's rows carry no numbers.
QImage withBands(QImage under, int step, int bandHeight)
{
    QImage band(pageWidth, bandHeight, QImage::Format_RGB32);
    drawBar(band, band.rect(), 77);
    QPainter painter(&under);
    for (int top = step / 2; top + bandHeight <= pageHeight; top += step) {
        painter.drawImage(0, top, band);
    }
    painter.end();
    return under;
}

// Text that never repeats, every row numbered.
QImage numberedText()
{
    QImage page = generatedPage(pageWidth, pageHeight, 43);
    IndexStrip::writeEveryRow(page);
    return page;
}

struct Page {
    std::string name;
    QImage pixels;
};

enum PageKind { threeKindsOfLine, thirteenKindsOfLine, linesAndBands, textAndBands };

// In the order of PageKind.
const std::vector<Page>& pages()
{
    static const std::vector<Page> all = {
        { "three kinds of line", numberedLines(pageWidth, pageHeight, 3, 7) },
        // More kinds than a view holds lines: each line is alone of its
        // kind in a frame.
        { "thirteen kinds of line", numberedLines(pageWidth, pageHeight, 13, 9) },
        { "three kinds of line and bands", withBands(numberedLines(pageWidth, pageHeight, 3, 11), 408, 40) },
        { "text and bands", withBands(numberedText(), 336, 44) },
    };
    return all;
}

// The window: a fixed header, under it a banner that changes in place, the
// page, a fixed footer.
struct Viewport {
    int height = 0;
    int header = 40;
    int banner = 24;
    int footer = 30;

    int contentTop() const { return header + banner; }
    int contentBottom() const { return height - footer; }
    int visibleRows() const { return contentBottom() - contentTop(); }

    QImage view(const QImage& page, int top, uint32_t bannerSeed) const
    {
        QImage frame = frameAt(page, top, height);
        drawBar(frame, QRect(0, 0, pageWidth, header), 101);
        drawBar(frame, QRect(0, header, pageWidth, banner), bannerSeed);
        drawBar(frame, QRect(0, contentBottom(), pageWidth, footer), 102);
        return frame;
    }
};

// Uneven steps of a hand on the wheel, now and then a little back.
const std::vector<int> handSteps = { 53, 88, 37, 104, 71, -29, 96, 75, 22, 61 };

struct Scroll {
    // Where the page stands at each grab after the first.
    std::vector<int> tops;
    // The first grab after the page left the rows captured so far; no grab
    // from there on shows any of them.
    size_t jumpedAt = 0;
    // The lowest place before the jump.
    int lowest = 0;
};

// Seven steps by hand from `from`, a jump of `jump` rows, six steps on.
Scroll scrollWithJump(int from, int jump)
{
    Scroll scroll;
    int top = from;
    scroll.lowest = from;
    for (size_t i = 0; i < 7; ++i) {
        top += handSteps[i];
        scroll.tops.push_back(top);
        scroll.lowest = std::max(scroll.lowest, top);
    }
    scroll.jumpedAt = scroll.tops.size();
    top += jump;
    scroll.tops.push_back(top);
    for (size_t i = 0; i < 6; ++i) {
        top += std::abs(handSteps[i + 3]);
        scroll.tops.push_back(top);
    }
    return scroll;
}

struct Captured {
    std::vector<Outcome> outcomes;
    std::vector<int> rows;
    bool incomplete = false;
};

// A capture driven as the manual mode drives it: the first grab, one step
// per place of the page, the final settled grab where the page stopped. The
// banner shows something new now and then.
Captured capture(const QImage& page, const Viewport& viewport, int from, const std::vector<int>& tops)
{
    std::atomic<int> top { from };
    std::atomic<uint32_t> banner { 1 };
    ScriptedCapture harness([&](int) { return PointImage::fromPixels(viewport.view(page, top, banner)); });
    Captured result;
    EXPECT_EQ(harness.start(), true);
    for (int at : tops) {
        top = at;
        banner = banner + (at % 3 == 0 ? 1 : 0);
        result.outcomes.push_back(harness.capturer->captureSynchronously(false));
    }
    const ScrollCapturer::Result stopped = harness.stop();
    result.incomplete = stopped.isIncomplete;
    if (stopped.image) {
        result.rows = IndexStrip::pageRows(stopped.image->pixels);
    }
    return result;
}

TEST(LookAlikePageCaptureTest, AfterARefusedJumpNoFrameIsJoinedIntoTheImage)
{
    // Jumps that the frame matcher refuses on each page, from just past the
    // visible rows to more than half the page; on some of them, frames
    // further on fit the last one placed at a look-alike place, and on the
    // thirteen kinds of line, one fits it but not the long image.
    const struct {
        PageKind page;
        int viewHeight;
        std::vector<int> jumps;
    } cases[] = {
        { threeKindsOfLine, 300, { 207, 401, 1008 } },
        { thirteenKindsOfLine, 300, { 312, 432, 624 } },
        { thirteenKindsOfLine, 480, { 387, 432, 624, 720 } },
        { linesAndBands, 480, { 387, 401, 624, 1500, 2400 } },
        { textAndBands, 300, { 207, 360, 432, 505, 1008, 1500 } },
        { textAndBands, 480, { 387, 401, 432, 624, 720, 1008, 1500, 2400 } },
    };
    const int from = 300;
    for (const auto& c : cases) {
        const Page& page = pages()[c.page];
        const Viewport viewport { c.viewHeight };
        for (int jump : c.jumps) {
            SCOPED_TRACE(testing::Message() << page.name << ", " << viewport.height << " rows high, jump of " << jump);
            ASSERT_GT(jump, viewport.visibleRows());
            const Scroll scroll = scrollWithJump(from, jump);
            ASSERT_LE(scroll.tops.back() + viewport.height, pageHeight);
            const Captured result = capture(page.pixels, viewport, from, scroll.tops);
            for (size_t i = scroll.jumpedAt; i < scroll.tops.size(); ++i) {
                EXPECT_EQ(result.outcomes[i], Outcome::retry) << "grab " << i << " at " << scroll.tops[i];
            }
            EXPECT_TRUE(result.incomplete);
            // Every page row once, in order, up to the lowest place before
            // the jump, and nothing from past it.
            const std::vector<int> expected = IndexStrip::pageRows(frameAt(page.pixels, from + viewport.contentTop(),
                scroll.lowest + viewport.contentBottom() - from - viewport.contentTop()));
            const auto wrong = std::mismatch(result.rows.begin(), result.rows.end(), expected.begin(), expected.end());
            EXPECT_TRUE(wrong.first == result.rows.end() && wrong.second == expected.end())
                << "the long image shows page row " << (wrong.first == result.rows.end() ? -1 : *wrong.first)
                << " where page row " << (wrong.second == expected.end() ? -1 : *wrong.second) << " belongs";
        }
    }
}

} // namespace
