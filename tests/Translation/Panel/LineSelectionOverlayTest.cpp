/*
 * Drives the overlay with mouse events and compares the text, line indices and final flag it
 * reports through onSelectText. The fixture flips y-up points into widget points, sends the
 * gesture and gathers the reports in a list that grows across gestures, so tests clear it before
 * counting afresh. Lines built with words are selected word by word, bare lines as wholes, and
 * several tests show how the two modes differ. The last two tests use no pointer: they check how
 * the image is fitted and how neighbouring rectangles are merged.
 */
#include "Translation/Panel/InlineRectMerging.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "support/panel/PanelTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace PanelTestSupport;

namespace {

const QSizeF kImage(400, 200);

// One call of onSelectText, kept so that a test can look at the order and number of calls as well
// as the last one.
struct Report {
    QString text;
    QList<int> lines;
    bool isFinal;
};

// An overlay exactly as large as its image, so view points are image points.
class OverlayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The height of 200 is also the number widgetPoint() subtracts from, so the two have to
        // change together.
        view.resize(400, 200);
        // Without visible boxes the overlay ignores the pointer, and no gesture would report
        // anything.
        view.setShowsLineBoxes(true);
        view.onSelectText = [this](const QString& text, const QList<int>& lines, bool isFinal) {
            reports.append({ text, lines, isFinal });
        };
    }

    // Points are y-up, as the overlay reasons.
    static QPoint widgetPoint(QPointF viewPoint) { return QPoint(int(viewPoint.x()), int(200 - viewPoint.y())); }
    void press(QPointF p) { QTest::mousePress(&view, Qt::LeftButton, {}, widgetPoint(p)); }
    void move(QPointF p)
    {
        // Built by hand to state both button facts of a drag: no button changes with this event,
        // but the left one is held.
        QMouseEvent event(QEvent::MouseMove, widgetPoint(p), view.mapToGlobal(widgetPoint(p)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }
    void release(QPointF p) { QTest::mouseRelease(&view, Qt::LeftButton, {}, widgetPoint(p)); }
    void drag(QPointF from, QPointF to)
    {
        press(from);
        move(to);
        release(to);
    }

    OCRLineSelectionOverlayView view { kImage };
    QList<Report> reports;
};

// Three lines of three words, 20 high, from the top down.
QList<RecognizedTextLine> threeLines()
{
    QList<RecognizedTextLine> lines;
    for (int l = 0; l < 3; ++l) {
        const double y = 150 - l * 50;
        lines.append(line({ { QStringLiteral("a%1").arg(l), QRectF(20, y, 40, 20) },
                              { QStringLiteral("b%1").arg(l), QRectF(80, y, 40, 20) },
                              { QStringLiteral("c%1").arg(l), QRectF(140, y, 40, 20) } },
            kImage));
    }
    return lines;
}

TEST_F(OverlayFixture, DraggingAcrossOneLineJoinsWordsAsTheirScriptsWant)
{
    // The expected texts show where a space goes: between Latin words, but not before a comma,
    // after an opening bracket, before the quoted word or next to Chinese characters. An empty
    // word adds neither text nor a second space.
    const struct {
        QStringList words;
        QString expected;
    } cases[] = {
        { { "Hello", ",", "world" }, "Hello, world" },
        { { "(", "a" }, "(a" },
        { { QString::fromUtf8("你"), QString::fromUtf8("好") }, QString::fromUtf8("你好") },
        { { QString::fromUtf8("東京"), "Tower" }, QString::fromUtf8("東京Tower") },
        { { "say", "\"hi\"" }, "say\"hi\"" },
        { { "a", "", "b" }, "a b" },
    };
    for (const auto& c : cases) {
        QList<Word> words;
        for (int i = 0; i < c.words.size(); ++i) {
            // Word i covers x from 20 + 60i to 60 + 60i, which leaves a gap of 20 between
            // neighbours whatever their script, so the joining cannot be told from the distance.
            words.append({ c.words[i], QRectF(20 + i * 60, 90, 40, 20) });
        }
        view.setLines({ line(words, kImage) });
        // The view and its reports are shared by all cases; a case that reported nothing would
        // otherwise pass on to the checks with the previous case's result.
        reports.clear();
        // Runs from inside the first word to 10 points inside the last. With three words the end
        // is 20 + 120 + 10 = 150, within 140..180.
        drag(QPointF(30, 100), QPointF(20 + (c.words.size() - 1) * 60 + 10, 100));
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_EQ(reports.last().text, c.expected) << c.words.join('|').toStdString();
        EXPECT_TRUE(reports.last().isFinal);
        EXPECT_EQ(reports.last().lines, QList<int>({ 0 }));
    }
}

TEST_F(OverlayFixture, ClicksSelectTheWordWithinReachAndNothingFarAway)
{
    view.setLines(threeLines());
    // 5 points beside and below the corner of b1's box (80..120 x 100..120):
    // outside the hit margin, inside the reach of the click's marquee.
    press(QPointF(75, 95));
    release(QPointF(75, 95));
    // A click makes exactly two reports, a preliminary one for the press and a final one for the
    // release.
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].text, "b1");
    EXPECT_FALSE(reports[0].isFinal);
    EXPECT_EQ(reports[1].text, "b1");
    EXPECT_TRUE(reports[1].isFinal);

    reports.clear();
    press(QPointF(350, 20));
    release(QPointF(350, 20));
    ASSERT_EQ(reports.size(), 2);
    // A miss reports as well, with empty text, so that the listener learns that the earlier
    // selection of b1 is gone.
    EXPECT_EQ(reports[0].text, "");
    EXPECT_EQ(reports[1].text, "");
    EXPECT_TRUE(reports[0].lines.isEmpty());
    EXPECT_EQ(view.selectedText(), "");
}

TEST_F(OverlayFixture, DragFromLineZeroToLineTwoSpansTheLines)
{
    view.setLines(threeLines());
    drag(QPointF(100, 160), QPointF(100, 60));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last().text, "b0 c0\na1 b1 c1\na2 b2");
    EXPECT_EQ(reports.last().lines, QList<int>({ 0, 1, 2 }));
}

TEST_F(OverlayFixture, DragBeyondTheLastWordEndsAtTheNearestWord)
{
    view.setLines(threeLines());
    // The end point is right of c2, whose box stops at x 180, and below it, since the box starts
    // at y 50. The selection still closes at c2.
    drag(QPointF(30, 160), QPointF(390, 5));
    EXPECT_EQ(reports.last().text, "a0 b0 c0\na1 b1 c1\na2 b2 c2");
}

TEST_F(OverlayFixture, OverlappingWordsGiveTheLaterOne)
{
    view.setLines({ line({ { "first", QRectF(20, 90, 50, 20) }, { "second", QRectF(60, 90, 50, 20) } }, kImage) });
    // x 65 lies in both boxes, 20..70 and 60..110.
    press(QPointF(65, 100));
    release(QPointF(65, 100));
    EXPECT_EQ(reports.last().text, "second");
}

TEST_F(OverlayFixture, LineModeMarqueeFillsInTheLinesBetween)
{
    // Lines 2 and 3 stand far to the right, out of the marquee's way.
    const QList<QPointF> origins { { 20, 170 }, { 20, 140 }, { 300, 110 }, { 300, 80 }, { 20, 50 }, { 20, 20 } };
    QList<RecognizedTextLine> lines;
    for (int i = 0; i < origins.size(); ++i) {
        lines.append(bareLine(QStringLiteral("line %1").arg(i), QRectF(origins[i], QSizeF(60, 16)), kImage));
    }
    view.setLines(lines);
    drag(QPointF(10, 150), QPointF(90, 60));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last().lines, QList<int>({ 1, 2, 3, 4 }));
    EXPECT_EQ(reports.last().text, "line 1\nline 2\nline 3\nline 4");

    // A drag that starts on a line runs from it to the line under the pointer.
    drag(QPointF(50, 178), QPointF(310, 88));
    EXPECT_EQ(reports.last().lines, QList<int>({ 0, 1, 2, 3 }));
}

TEST_F(OverlayFixture, CopyTrimsAndEmptySelectionsLeaveTheClipboardAlone)
{
    ScopedPasteboard clipboard;
    view.setLines({ line({ { "  padded ", QRectF(20, 90, 60, 20) } }, kImage) });
    // Nothing is selected yet, so the copy must report failure and leave the write count at 0.
    EXPECT_FALSE(view.copySelectedTextToClipboard());
    EXPECT_EQ(clipboard.pasteboard().writeCount(), 0);
    EXPECT_TRUE(view.selectAllText());
    EXPECT_TRUE(view.copySelectedTextToClipboard());
    EXPECT_EQ(clipboard.text(), "padded");

    view.setLines({ line({ { "", QRectF(20, 90, 60, 20) } }, kImage) });
    EXPECT_FALSE(view.selectAllText());
    EXPECT_FALSE(view.copySelectedTextToClipboard());
    // Still the single write of "padded": the failed copy has not overwritten it with an empty
    // string.
    EXPECT_EQ(clipboard.pasteboard().writeCount(), 1);
}

TEST_F(OverlayFixture, SelectAllReportsNotFinalAndWholeLinesInLineMode)
{
    // The middle line is empty on purpose. In line mode it keeps its place, giving a blank row in
    // the text and index 1 in the list.
    view.setLines({ bareLine("one", QRectF(20, 150, 60, 16), kImage), bareLine("", QRectF(20, 100, 60, 16), kImage),
        bareLine("three", QRectF(20, 50, 60, 16), kImage) });
    EXPECT_TRUE(view.selectAllText());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].text, "one\n\nthree");
    EXPECT_EQ(reports[0].lines, QList<int>({ 0, 1, 2 }));
    EXPECT_FALSE(reports[0].isFinal);

    OCRLineSelectionOverlayView empty(kImage);
    EXPECT_FALSE(empty.selectAllText());
}

TEST_F(OverlayFixture, ReplacingLinesPrunesTheSelectionAndKeepsLineModeTextCopyable)
{
    ScopedPasteboard clipboard;
    view.setLines(threeLines());
    view.selectAllText();
    // Drops the report of selectAllText(), so that the empty list below proves that setLines()
    // prunes without calling the listener.
    reports.clear();
    view.setLines(threeLines().mid(0, 1));
    EXPECT_EQ(view.selectedText(), "a0 b0 c0");
    EXPECT_EQ(view.selectedLineIndices(), QList<int>({ 0 }));
    EXPECT_TRUE(reports.isEmpty());

    // Whole lines: the surviving lines still give their text.
    const QList<RecognizedTextLine> bare { bareLine("one", QRectF(20, 150, 60, 16), kImage),
        bareLine("two", QRectF(20, 100, 60, 16), kImage), bareLine("three", QRectF(20, 50, 60, 16), kImage) };
    view.setLines(bare);
    view.selectAllText();
    // Takes away the third line while all three are selected; indices 0 and 1 survive, and the
    // text has to be built from them again.
    view.setLines(bare.mid(0, 2));
    EXPECT_EQ(view.selectedText(), "one\ntwo");
    EXPECT_TRUE(view.copySelectedTextToClipboard());
    EXPECT_EQ(clipboard.text(), "one\ntwo");
}

TEST_F(OverlayFixture, HiddenBoxesOrNoLinesIgnoreThePointer)
{
    // First case: boxes are shown but there are no lines. The drag below is the second case: lines
    // exist but their boxes are hidden.
    press(QPointF(30, 100));
    release(QPointF(30, 100));
    view.setLines(threeLines());
    view.setShowsLineBoxes(false);
    drag(QPointF(30, 160), QPointF(170, 160));
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(view.selectedText(), "");
}

TEST(OverlayGeometry, ImageIsFittedAndCentredWithoutRounding)
{
    OCRLineSelectionOverlayView wide(QSizeF(400, 100));
    // The scale is the smaller of 200 / 400 and 200 / 100, so 0.5. The image becomes 200 x 50 and
    // is centred at (200 - 50) / 2 = 75.
    wide.resize(200, 200);
    EXPECT_EQ(wide.fittedImageRect(), QRectF(0, 75, 200, 50));
    // An image without height has no usable scale; the whole view is the answer instead.
    OCRLineSelectionOverlayView flat(QSizeF(400, 0));
    flat.resize(200, 120);
    EXPECT_EQ(flat.fittedImageRect(), QRectF(0, 0, 200, 120));
}

TEST(InlineRectMergingTest, MergesNeighboursThatShareARow)
{
    const struct {
        const char* name;
        QList<QRectF> rects;
        // The widest gap that still merges. Without a value it follows the height but is at least
        // 8: height 20 allows 0.9 x 20 = 18, while height 5 would give 4.5 and so gets 8. A given
        // 4 is kept, which leaves words 5 apart separate.
        std::optional<double> gap;
        QList<QRectF> expected;
    } cases[] = {
        { "three evenly spaced words become one plate",
            { QRectF(0, 0, 30, 20), QRectF(40, 0, 30, 20), QRectF(80, 0, 30, 20) }, std::nullopt,
            { QRectF(0, 0, 110, 20) } },
        { "a gap of exactly 0.9 x height still merges", { QRectF(0, 0, 30, 20), QRectF(48, 0, 30, 20) }, std::nullopt,
            { QRectF(0, 0, 78, 20) } },
        { "a word far to the right starts a second plate", { QRectF(0, 0, 30, 20), QRectF(200, 0, 30, 20) },
            std::nullopt, { QRectF(0, 0, 30, 20), QRectF(200, 0, 30, 20) } },
        { "small text merges within 8 points", { QRectF(0, 0, 20, 5), QRectF(28, 0, 20, 5) }, std::nullopt,
            { QRectF(0, 0, 48, 5) } },
        { "horizontal overlap with little shared height stays apart", { QRectF(0, 0, 30, 20), QRectF(20, 16, 30, 20) },
            std::nullopt, { QRectF(20, 16, 30, 20), QRectF(0, 0, 30, 20) } },
        { "slivers are dropped", { QRectF(0, 0, 1, 20), QRectF(10, 0, 30, 1), QRectF(50, 0, 30, 20) }, std::nullopt,
            { QRectF(50, 0, 30, 20) } },
        { "input order does not matter", { QRectF(80, 0, 30, 20), QRectF(0, 0, 30, 20), QRectF(40, 0, 30, 20) },
            std::nullopt, { QRectF(0, 0, 110, 20) } },
        { "a given gap is used as is", { QRectF(0, 0, 30, 20), QRectF(35, 0, 30, 20) }, 4.0,
            { QRectF(0, 0, 30, 20), QRectF(35, 0, 30, 20) } },
        { "nothing gives nothing", {}, std::nullopt, {} },
    };
    for (const auto& c : cases) {
        // Compares the order too. Plates with the larger y come first, as the case with little
        // shared height shows: its boxes share 4 of 20 points, so they stay two, and the one at y
        // 16 leads.
        EXPECT_EQ(InlineRectMerging::merged(c.rects, c.gap), c.expected) << c.name;
    }
}

} // namespace
