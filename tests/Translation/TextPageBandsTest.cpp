#include "Platform/Linux/TextPageBands.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Band = TextPageBands::Band;

// A white page with dark bars standing in for lines of text.
QImage page(int lines, int lineRows, int gapRows)
{
    const int height = 20 + lines * (lineRows + gapRows) + 20;
    QImage image(300, height, QImage::Format_Grayscale8);
    image.fill(255);
    for (int l = 0; l < lines; ++l) {
        const int top = 20 + l * (lineRows + gapRows);
        for (int y = top; y < top + lineRows; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 30; x < 200; x += 3) {
                row[x] = 20;
            }
        }
    }
    return image;
}

} // namespace

TEST(TextPageBandsTest, CutsOnlyThroughGapsAndCoversThePage)
{
    // 12 lines of 25 rows: 300 rows of text, three bands of four lines each.
    const QImage image = page(12, 25, 10);
    const QList<Band> bands = TextPageBands::split(image, 3);
    ASSERT_EQ(bands.size(), 3);
    int next = 0;
    for (const Band& band : bands) {
        EXPECT_EQ(band.top, next);
        next = band.top + band.height;
        if (band.top > 0) {
            // The cut row is in the middle of a gap: blank itself and between blank rows.
            for (int y = band.top - 2; y <= band.top + 2; ++y) {
                const uchar* row = image.constScanLine(y);
                EXPECT_EQ(*std::min_element(row, row + image.width()), 255) << "row " << y;
            }
        }
    }
    EXPECT_EQ(next, image.height());
    // Equal shares of text: four lines above the first cut, eight above the second.
    EXPECT_EQ(bands[1].top, 20 + 4 * 35 - 10 + 4);
    EXPECT_EQ(bands[2].top, 20 + 8 * 35 - 10 + 4);
}

TEST(TextPageBandsTest, KeepsThePageWholeWhenACutIsNotWorthIt)
{
    const struct {
        const char* what;
        QImage image;
        int maxBands;
    } cases[] = {
        { "one engine", page(12, 25, 10), 1 },
        { "too little text", page(3, 25, 10), 3 },
        { "gaps narrower than a cut needs", page(12, 25, 2), 3 },
        { "no text at all", page(0, 25, 10), 3 },
        { "not grey", page(12, 25, 10).convertToFormat(QImage::Format_RGB32), 3 },
    };
    for (const auto& c : cases) {
        const QList<Band> bands = TextPageBands::split(c.image, c.maxBands);
        ASSERT_EQ(bands.size(), 1) << c.what;
        EXPECT_EQ(bands.front(), (Band { 0, c.image.height() })) << c.what;
    }
}

TEST(TextPageBandsTest, FewerBandsWhenTheTextRunsOut)
{
    // 200 rows of text hold two bands, not the four asked for.
    EXPECT_EQ(TextPageBands::split(page(8, 25, 10), 4).size(), 2);
    // A slightly noisy background still counts as blank.
    QImage noisy = page(12, 25, 10);
    for (int y = 0; y < noisy.height(); ++y) {
        uchar* row = noisy.scanLine(y);
        for (int x = 0; x < noisy.width(); ++x) {
            row[x] = row[x] == 255 ? uchar(235 + (x * 7 + y * 13) % 20) : row[x];
        }
    }
    EXPECT_EQ(TextPageBands::split(noisy, 3).size(), 3);
}
