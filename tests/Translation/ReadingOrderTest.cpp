/*
 * Checks how recognised lines are put into reading order: boxes that share a row are merged from
 * left to right with a tab, a space or nothing between them, and rows run from top to bottom. The
 * helpers build lines from plain numbers and reduce results to their text, which keeps the table
 * of cases short. The last test covers the character check for CJK text.
 */
#include "Translation/ReadingOrder.h"
#include "Translation/TextMeasures.h"

#include <gtest/gtest.h>

namespace {

// A line from top-left style numbers: x, bottom y, width, height (y up).
RecognizedTextLine line(const char* text, double x, double y, double w, double h)
{
    // The token list stays empty; the merging test fills it in itself.
    return { QString::fromUtf8(text), QRectF(x, y, w, h), {} };
}

QStringList texts(const QList<RecognizedTextLine>& lines)
{
    QStringList out;
    for (const auto& l : lines) {
        out.append(l.text);
    }
    return out;
}

} // namespace

// With nothing to merge, a line must come back unchanged, box and tokens included.
TEST(ReadingOrder, EmptyAndSingleLines)
{
    EXPECT_TRUE(ReadingOrder::readingOrderLines({}, false).isEmpty());
    const auto single = line("only", 0.1, 0.1, 0.2, 0.05);
    EXPECT_EQ(ReadingOrder::readingOrderLines({ single }, false), QList<RecognizedTextLine> { single });
}

// The gap is measured in character widths, the box's width divided by its text length. From 0.2 to
// 0.25 is one character and gives a space; from 0.2 to 0.36 is 3.2 characters and gives a tab. In
// the three-quarters case the width is 0.25 and the gap 0.1875, values a double holds exactly, so
// it shows that the limit itself already gets a space.
TEST(ReadingOrder, GroupsRowsAndChoosesSeparators)
{
    struct Row {
        const char* name;
        QList<RecognizedTextLine> input;
        // Allows close CJK neighbours to join without a space; a CJK and a Latin neighbour still
        // get one.
        bool joinsCJK;
        QStringList expected;
    };
    // Character width of "ab" over 0.1 is 0.05.
    const Row rows[] = {
        { "same row, one character gap", { line("cd", 0.25, 0.5, 0.1, 0.1), line("ab", 0.1, 0.52, 0.1, 0.1) }, false,
            { "ab cd" } },
        { "wide gap becomes a tab", { line("ab", 0.1, 0.5, 0.1, 0.1), line("cd", 0.36, 0.5, 0.1, 0.1) }, false,
            { "ab\tcd" } },
        { "centres too far apart", { line("low", 0.1, 0.44, 0.1, 0.1), line("high", 0.1, 0.5, 0.1, 0.1) }, false,
            { "high", "low" } },
        { "higher by a hair comes first", { line("left", 0.1, 0.5, 0.1, 0.1), line("right", 0.5, 0.5001, 0.1, 0.1) },
            false, { "left\tright" } },
        { "close CJK joined", { line("漢字", 0.1, 0.5, 0.1, 0.1), line("文章", 0.21, 0.5, 0.1, 0.1) }, true,
            { "漢字文章" } },
        { "close CJK without joining", { line("漢字", 0.1, 0.5, 0.1, 0.1), line("文章", 0.21, 0.5, 0.1, 0.1) }, false,
            { "漢字 文章" } },
        { "CJK gap of exactly three quarters",
            { line("漢字", 0.0, 0.5, 0.5, 0.1), line("文章", 0.6875, 0.5, 0.5, 0.1) }, true, { "漢字 文章" } },
        { "CJK then Latin", { line("漢字", 0.1, 0.5, 0.1, 0.1), line("ab", 0.21, 0.5, 0.1, 0.1) }, true,
            { "漢字 ab" } },
        { "overlapping CJK", { line("漢字", 0.1, 0.5, 0.1, 0.1), line("文章", 0.15, 0.5, 0.1, 0.1) }, true,
            { "漢字文章" } },
        { "zero height stays alone", { line("flat", 0.1, 0.5, 0.1, 0.0), line("ab", 0.25, 0.45, 0.1, 0.1) }, false,
            { "flat", "ab" } },
        { "small box off the tall box's centre",
            { line("tall", 0.1, 0.4, 0.1, 0.2), line("sub", 0.25, 0.4, 0.1, 0.04) }, false, { "tall", "sub" } },
        { "small box on the tall box's centre",
            { line("tall", 0.1, 0.4, 0.1, 0.2), line("sub", 0.25, 0.48, 0.1, 0.04) }, false, { "tall sub" } },
        { "third line compared with the row's first only",
            { line("a", 0.1, 0.5, 0.1, 0.1), line("b", 0.25, 0.46, 0.1, 0.1), line("c", 0.4, 0.41, 0.1, 0.1) }, false,
            { "a b", "c" } },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(texts(ReadingOrder::readingOrderLines(row.input, row.joinsCJK)), row.expected) << row.name;
    }
}

// The right half is passed first, so the token order shows that merging follows position, not
// input order.
TEST(ReadingOrder, MergedLineUnitesBoxesAndTokens)
{
    RecognizedTextLine left = line("ab", 0.1, 0.5, 0.1, 0.1);
    left.tokens = { { QStringLiteral("ab"), left.boundingBox } };
    RecognizedTextLine right = line("cd", 0.25, 0.52, 0.1, 0.1);
    right.tokens = { { QStringLiteral("cd"), right.boundingBox } };
    const auto merged = ReadingOrder::readingOrderLines({ right, left }, false);
    ASSERT_EQ(merged.size(), 1);
    const QRectF box = merged[0].boundingBox;
    EXPECT_NEAR(box.x(), 0.1, 1e-12);
    EXPECT_NEAR(box.y(), 0.5, 1e-12);
    // The boxes span 0.1 to 0.35 across and 0.5 to 0.62 upwards, hence 0.25 by 0.12. The sums
    // aren't exact in binary, so a tolerance is needed.
    EXPECT_NEAR(box.width(), 0.25, 1e-12);
    EXPECT_NEAR(box.height(), 0.12, 1e-12);
    ASSERT_EQ(merged[0].tokens.size(), 2);
    EXPECT_EQ(merged[0].tokens[0].text, QStringLiteral("ab"));
}

// Kana, Hangul syllables and ideographs count, including the extension and compatibility blocks.
// Full-width Latin, CJK punctuation and single Hangul jamo do not.
TEST(TextMeasures, CJKLikeCharacters)
{
    const std::pair<const char*, bool> rows[] = {
        { "あ", true },
        { "カ", true },
        { "한", true },
        { "漢", true },
        { "㐀", true },
        { "豈", true },
        { "Ａ", false },
        { "。", false },
        { "ᄀ", false },
        { "a", false },
    };
    for (const auto& [character, expected] : rows) {
        EXPECT_EQ(TextMeasures::isCJKLike(QString::fromUtf8(character)), expected) << character;
    }
}
