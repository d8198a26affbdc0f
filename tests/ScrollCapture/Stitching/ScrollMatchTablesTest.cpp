/*
 * Pins down the limits and tie rules beneath frame matching, using small inputs whose results can
 * be worked out by hand. Images are reduced to gray frames, pairs of gray rows become row
 * evidence, and a summary of such rows either yields evidence for one shift or nothing. Pieces of
 * evidence are then ranked and tested for conflict with the best one. The last tests look at
 * frames as a whole: where they changed, and how many rows at the top and bottom stayed as they
 * were.
 */
#include "ScrollCapture/Stitching/Evidence.h"
#include "ScrollCapture/Stitching/EvidenceSummary.h"
#include "ScrollCapture/Stitching/FrameAnalysis.h"
#include "ScrollCapture/Stitching/GrayFrame.h"
#include "ScrollCapture/Stitching/GrayReduction.h"
#include "ScrollCapture/Stitching/MatchGeometry.h"
#include "ScrollCapture/Stitching/Movement.h"
#include "ScrollCapture/Stitching/RowEvidence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

TEST(ScrollMatchTablesTest, GrayWidthsAreClampedAndRowsKept)
{
    // The gray width is held between 40 and 192, so an image of 30 columns is widened to 40. The
    // height is never reduced, which keeps shifts in whole image rows.
    const struct {
        int imageWidth;
        int grayWidth;
    } cases[] = { { 30, 40 }, { 40, 40 }, { 191, 191 }, { 192, 192 }, { 1000, 192 } };
    for (const auto& c : cases) {
        QImage image(c.imageWidth, 57, QImage::Format_RGB32);
        image.fill(qRgb(10, 200, 30));
        const auto frame = GrayFrame::make(image);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, c.grayWidth);
        EXPECT_EQ(frame->height, 57);
        // 77 * 10 + 150 * 200 + 29 * 30 = 31640, / 256 rounded.
        EXPECT_EQ(frame->pixels.front(), 124);
    }
    // A null image gives no frame at all, so callers must test the result before they use it.
    EXPECT_FALSE(GrayFrame::make(QImage()));
}

TEST(ScrollMatchTablesTest, GrayIsTakenOverWhiteWithBoxColumns)
{
    // Transparent black over white is white; half-covered black is mid gray.
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(0, 0, 0, 128));
    image.setPixel(2, 0, qRgba(0, 0, 0, 255));
    image.setPixel(3, 0, qRgba(255, 255, 255, 255));
    const auto gray = GrayReduction::gray(image, 4, GrayReduction::Resample::box);
    ASSERT_TRUE(gray);
    // At the source width each box covers one column, so this shows the blend with white alone:
    // alpha 128 leaves 255 - 128 = 127.
    EXPECT_EQ(*gray, (std::vector<uint8_t> { 255, 127, 0, 255 }));
    // Two columns of 0 and 255 average to 128; nearest takes the column
    // under each centre.
    EXPECT_EQ(*GrayReduction::gray(image, 2, GrayReduction::Resample::box), (std::vector<uint8_t> { 191, 128 }));
    // Each output column spans two source columns, with centres at 1.0 and 3.0, so nearest reads
    // columns 1 and 3. The box averages are (255 + 127) / 2 = 191 and 127.5, rounded up to 128.
    EXPECT_EQ(*GrayReduction::gray(image, 2, GrayReduction::Resample::nearest), (std::vector<uint8_t> { 127, 255 }));
}

TEST(ScrollMatchTablesTest, OverlapAndStrideFollowTheHeight)
{
    // The overlaps that are checked fit a tenth of the height, held between 24 and 96: 959 gives
    // 95, and 239 gives 24 rather than 23. The strides fit height / 360 with a floor of 2: 1080
    // gives 3 and 2160 gives 6.
    const struct {
        int height;
        int minimumOverlap;
        int coarseStep;
    } cases[] = {
        { 48, 24, 2 },
        { 239, 24, 2 },
        { 240, 24, 2 },
        { 959, 95, 2 },
        { 960, 96, 2 },
        { 719, 96, 2 },
        { 720, 96, 2 },
        { 1080, 96, 3 },
        { 2160, 96, 6 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const MatchGeometry geometry = MatchGeometry::forHeight(c.height);
        // 719 and 720 are compared for their stride only, so the overlap in their rows is not
        // used.
        if (c.height != 719 && c.height != 720) {
            EXPECT_EQ(geometry.minimumOverlap, c.minimumOverlap);
            // The largest shift is the one that still leaves the minimum overlap, as in 1080 - 96
            // = 984.
            EXPECT_EQ(geometry.maxShift, c.height - c.minimumOverlap);
        }
        EXPECT_EQ(geometry.coarseStep, c.coarseStep);
    }
}

TEST(ScrollMatchTablesTest, RowGoodness)
{
    // A good row needs 82 matches in 100 samples and an error of at most 13 per sample, both
    // limits included. The sample count comes first: two samples that match perfectly are still
    // empty when the minimum passed in is 3.
    const struct {
        int64_t samples;
        int64_t matches;
        int64_t error;
        RowStatus status;
    } cases[] = {
        { 100, 82, 1300, RowStatus::good },
        { 100, 81, 1300, RowStatus::bad },
        { 100, 82, 1301, RowStatus::bad },
        { 2, 2, 0, RowStatus::empty },
        { 3, 3, 0, RowStatus::good },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RowEvidence::classify(c.samples, c.matches, c.error, 3), c.status)
            << c.samples << " " << c.matches << " " << c.error;
    }
}

TEST(ScrollMatchTablesTest, RowComparisonCountsEachColumnQuarter)
{
    // In every width, a row that agrees in exactly one quarter sets just
    // that quarter's bit; the quarter of column x is (x - 3) * 4 / span.
    for (int width : { 40, 100, 119, 120, 150, 191, 192 }) {
        const InteriorColumns columns = InteriorColumns::of(width);
        for (int quarter = 0; quarter < 4; ++quarter) {
            SCOPED_TRACE(testing::Message() << width << " columns, quarter " << quarter);
            std::vector<uint8_t> before(size_t(width) * 2);
            std::vector<uint8_t> after(size_t(width) * 2);
            int inQuarter = 0;
            for (int x = 0; x < width; ++x) {
                const bool agrees = x >= InteriorColumns::first && x < columns.right
                    && std::min((x - InteriorColumns::first) * 4 / columns.span, 3) == quarter;
                inQuarter += agrees ? 1 : 0;
                const uint8_t value = x % 2 ? 200 : 20;
                // Both rows of a frame are alike, so row 0 can be compared with row 1 further down
                // and still agree everywhere.
                before[x] = before[width + x] = value;
                // Flipping the top bit moves either value by 128: 20 becomes 148 and 200 becomes
                // 72.
                after[x] = after[width + x] = agrees ? value : uint8_t(value ^ 0x80);
            }
            const GrayFrame previous = GrayFrame::fromPixels(width, 2, before);
            const GrayFrame current = GrayFrame::fromPixels(width, 2, after);
            // Every column is flagged as changed, and the sample count below then equals the whole
            // interior span.
            const std::vector<uint8_t> changed(size_t(width), 1);
            const RowEvidence row
                = RowEvidence::compare(previous.view(), current.view(), changed.data(), 0, 0, columns);
            EXPECT_EQ(row.samples, columns.span);
            EXPECT_EQ(row.matches, inQuarter);
            // Each disagreeing column adds 64 to the error, although its gray values differ by
            // 128.
            EXPECT_EQ(row.error, int64_t(columns.span - inQuarter) * 64);
            // Only about a quarter of the samples agree, far below the 82 in 100 a good row needs.
            EXPECT_EQ(row.status, RowStatus::bad);
            // All agreeing: good, with every quarter set.
            const RowEvidence same
                = RowEvidence::compare(previous.view(), previous.view(), changed.data(), 0, 1, columns);
            EXPECT_EQ(same.status, RowStatus::good);
            EXPECT_EQ(same.horizontal, 0b1111);
        }
    }
}

TEST(ScrollMatchTablesTest, EvidenceOrderAndConflicts)
{
    // The values are shift, join row, quality, support and bands. In steps of 1/200 the qualities
    // are 190.24 and 189.76, so they tie, although unrounded a would lead.
    Evidence a { 10, 0, 0.9512, 1000, 5 };
    Evidence b { 20, 0, 0.9488, 1000, 6 };
    // Both round to 190/200: the one with more bands first.
    EXPECT_TRUE(Evidence::comesBefore(b, a, std::nullopt));
    EXPECT_FALSE(Evidence::comesBefore(a, b, std::nullopt));

    // Equal in everything but the shift: the hint, then the smaller
    // magnitude, then the negative one.
    Evidence up { 12, 0, 0.9, 1000, 6 };
    Evidence down { -12, 0, 0.9, 1000, 6 };
    Evidence far { 30, 0, 0.9, 1000, 6 };
    EXPECT_TRUE(Evidence::comesBefore(down, up, std::nullopt));
    EXPECT_TRUE(Evidence::comesBefore(up, far, std::nullopt));
    // The hint 29 is 1 away from 30 but 17 away from 12, so it outweighs the smaller magnitude.
    EXPECT_TRUE(Evidence::comesBefore(far, up, 29.0));
    // A hint that is not a number is treated as absent, and the order falls back to magnitude.
    EXPECT_TRUE(Evidence::comesBefore(up, far, std::numeric_limits<double>::quiet_NaN()));

    const Evidence best { 40, 0, 0.95, 1000, 6 };
    EXPECT_FALSE(Evidence::couldConflict(best, best));
    // Shifts one or two rows from the best nearly fit as well, so they conflict only within 0.0005
    // of its quality. Three rows away, 0.025 is enough. A rival also needs three quarters of the
    // support, 750 of 1000, and at most one band fewer.
    const struct {
        Evidence e;
        bool conflicts;
    } cases[] = {
        { { 41, 0, 0.9495, 1000, 6 }, true },
        { { 42, 0, 0.9494, 1000, 6 }, false },
        { { 43, 0, 0.925, 1000, 6 }, true },
        { { 43, 0, 0.9249, 1000, 6 }, false },
        { { 43, 0, 0.95, 749, 6 }, false },
        { { 43, 0, 0.95, 750, 5 }, true },
        { { 43, 0, 0.95, 750, 4 }, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Evidence::couldConflict(c.e, best), c.conflicts) << c.e.shift << " " << c.e.quality;
    }
}

// A summary of perfect rows spread over the given bands and quarters.
EvidenceSummary summaryOf(std::initializer_list<int> bands, uint8_t horizontal, int rowsPerBand, int length)
{
    EvidenceSummary summary;
    RowEvidence good;
    good.samples = 40;
    good.matches = 40;
    good.horizontal = horizontal;
    good.status = RowStatus::good;
    for (int band : bands) {
        for (int i = 0; i < rowsPerBand; ++i) {
            // The window is cut into eight bands. With length 400, band 3 starts at row 150, and
            // rowsPerBand must stay at or below 50 to keep the rows inside their band.
            summary.add(good, band * length / 8 + i, band);
        }
    }
    return summary;
}

TEST(ScrollMatchTablesTest, VerdictNeedsSpreadBandsAndColumns)
{
    const int length = 400;
    // Two quarters: three bands and a spread of a third are enough.
    EXPECT_TRUE(summaryOf({ 0, 1, 3 }, 0b0011, 4, length).verified(5, length, 1, 181, 3));
    // Six rows per band keep the total at 12, as in the passing case above, so the number of rows
    // is not what fails here.
    EXPECT_FALSE(summaryOf({ 0, 1 }, 0b0011, 6, length).verified(5, length, 1, 181, 3));
    // Three bands are enough, but the rows reach only from 0 to 103, short of a third of 400.
    EXPECT_FALSE(summaryOf({ 0, 1, 2 }, 0b0011, 4, length).verified(5, length, 1, 181, 3));
    // One quarter: five bands and a spread of half the window.
    EXPECT_FALSE(summaryOf({ 0, 1, 3 }, 0b0001, 4, length).verified(5, length, 1, 181, 3));
    // The rows reach from 0 to 203, just past half of 400. Without band 4, in the next check, both
    // the bands and the spread fall short.
    EXPECT_TRUE(summaryOf({ 0, 1, 2, 3, 4 }, 0b0001, 4, length).verified(5, length, 1, 181, 3));
    EXPECT_FALSE(summaryOf({ 0, 1, 2, 3 }, 0b0001, 4, length).verified(5, length, 1, 181, 3));

    const auto evidence = summaryOf({ 0, 2, 5, 7 }, 0b0110, 4, length).verified(9, length, 1, 181, 3);
    ASSERT_TRUE(evidence);
    EXPECT_EQ(evidence->shift, 9);
    EXPECT_EQ(evidence->bands, 4);
    // This is row 250, the first row added for band 5. The plain middle of the window, row 200,
    // has no evidence behind it.
    EXPECT_EQ(evidence->joinRow, 5 * length / 8);
    EXPECT_DOUBLE_EQ(evidence->quality, 1.0);
    // Four bands of four rows with 40 samples each, all matching, give 16 * 40 = 640.
    EXPECT_DOUBLE_EQ(evidence->support, 640);
}

GrayFrame frameOf(int width, int height, const std::function<int(int, int)>& value)
{
    std::vector<uint8_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The value is narrowed to a byte, so the function passed in has to stay within 0 to
            // 255 or it wraps.
            pixels[size_t(y) * width + x] = uint8_t(value(x, y));
        }
    }
    return GrayFrame::fromPixels(width, height, std::move(pixels));
}

TEST(ScrollMatchTablesTest, ChangeMaskLocalityAndStationaryBands)
{
    // Values stay below 200, so the changes below, adding 50 or taking the value from 255, cannot
    // overflow a byte.
    const auto texture = [](int x, int y) { return (x * 37 + y * 91) % 200; };
    const GrayFrame frame = frameOf(192, 240, texture);
    const Movement same(frame, frame);
    EXPECT_TRUE(same.isLocal);
    EXPECT_TRUE(std::all_of(same.changed.begin(), same.changed.end(), [](uint8_t c) { return c == 0; }));
    // When nothing changed, the top band takes all 240 rows and the bottom none, so no row is
    // counted twice.
    EXPECT_EQ(stationaryEdges(frame, frame), (FrameBands { 240, 0 }));

    // A few pixels in two cells stay local; in three cells they do not.
    const auto dotted = [&](std::vector<QPoint> dots) {
        return frameOf(192, 240, [&](int x, int y) {
            return std::find(dots.begin(), dots.end(), QPoint(x, y)) != dots.end() ? texture(x, y) + 50 : texture(x, y);
        });
    };
    EXPECT_TRUE(Movement(frame, dotted({ { 10, 5 }, { 150, 5 } })).isLocal);
    EXPECT_FALSE(Movement(frame, dotted({ { 10, 5 }, { 150, 5 }, { 10, 200 } })).isLocal);

    // Rows 0-59 and 200-239 kept, the middle changed.
    const GrayFrame middle
        = frameOf(192, 240, [&](int x, int y) { return y >= 60 && y < 200 ? 255 - texture(x, y) : texture(x, y); });
    // No whole number equals 255 minus itself, so every pixel of the middle differs, if only by 1
    // where the texture is 127 or 128.
    EXPECT_EQ(stationaryEdges(frame, middle), (FrameBands { 60, 40 }));
}

TEST(ScrollMatchTablesTest, ChangesStayInPlaceNeedsLargeTexturedBands)
{
    const auto texture = [](int x, int y) { return (x * 37 + y * 91) % 200; };
    const GrayFrame frame = frameOf(192, 600, texture);
    // Of 600 rows, each band needs a sixth, 100, and both together two fifths, 240. This pair
    // meets the sum exactly.
    EXPECT_TRUE(changesStayInPlace(frame, { 120, 120 }));
    // A sixth each but less than two fifths together.
    EXPECT_FALSE(changesStayInPlace(frame, { 100, 100 }));
    // The sum of 299 is enough, but the top band is one row short of a sixth.
    EXPECT_FALSE(changesStayInPlace(frame, { 99, 200 }));
    // Untextured bands carry nothing.
    const GrayFrame flat = frameOf(192, 600, [](int, int) { return 128; });
    // These sizes would pass, so only the missing texture can decide.
    EXPECT_FALSE(changesStayInPlace(flat, { 150, 150 }));
}

} // namespace
