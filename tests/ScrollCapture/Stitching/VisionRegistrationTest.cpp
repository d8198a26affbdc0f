/*
 * Checks the image registration that reports how far content moved between two gray frames. Frames
 * are cut from one generated page at known places, so the right answer is the difference of their
 * tops. Sideways moves, flat frames and unusable rectangles must give no answer rather than a
 * wrong one. The last test covers shifts measured by region, which are grouped before they are
 * reported.
 */
#include "ScrollCapture/Stitching/GrayFrame.h"
#include "ScrollCapture/Stitching/VisionRegistration.h"

#include "support/scroll/GeneratedPage.h"

#include <gtest/gtest.h>

namespace {

GrayFrame grayAt(const QImage& page, int x, int top, int width, int height)
{
    return *GrayFrame::make(page.copy(x, top, width, height));
}

QRect wholeFrame(const GrayFrame& frame)
{
    // For 192 by 400 this is columns 4 to 183 and rows 40 to 359, leaving out a tenth of the
    // height at either end.
    return QRect(frame.width / 40, frame.height / 10, frame.width - 12, frame.height - 2 * (frame.height / 10));
}

TEST(VisionRegistrationTest, ContentMovedUpGivesAPositiveShift)
{
    const QImage page = generatedPage(192, 3000, 3);
    const GrayFrame previous = grayAt(page, 0, 800, 192, 400);
    for (int k : { 1, 5, 37, 120, -9, -150 }) {
        SCOPED_TRACE(k);
        const GrayFrame current = grayAt(page, 0, 800 + k, 192, 400);
        EXPECT_EQ(visionShift(previous, current, wholeFrame(previous)), k);
    }
}

TEST(VisionRegistrationTest, SidewaysMovesFlatFramesAndBadRectanglesGiveNothing)
{
    const QImage page = generatedPage(400, 1200, 5);
    const GrayFrame previous = grayAt(page, 100, 300, 192, 400);
    // 4 columns sideways on 192 columns passes the limit of 3.
    EXPECT_FALSE(visionShift(previous, grayAt(page, 104, 300, 192, 400), wholeFrame(previous)));
    EXPECT_FALSE(visionShift(previous, grayAt(page, 104, 320, 192, 400), wholeFrame(previous)));
    // 2 columns is within it.
    EXPECT_EQ(visionShift(previous, grayAt(page, 102, 320, 192, 400), wholeFrame(previous)), 20);

    QImage flat(192, 400, QImage::Format_RGB32);
    flat.fill(qRgb(120, 130, 140));
    const GrayFrame blank = *GrayFrame::make(flat);
    EXPECT_FALSE(visionShift(blank, blank, wholeFrame(blank)));
    // The rectangle starts at column 180 and is 40 wide, so it runs past the 192 columns of the
    // frame.
    EXPECT_FALSE(visionShift(previous, previous, QRect(180, 10, 40, 40)));
    EXPECT_FALSE(visionShift(previous, previous, QRect()));
}

TEST(VisionRegistrationTest, RegionalShiftsAreGroupedLargestFirst)
{
    // 5, 6 and 7 form the largest group, and its middle value 6 stands for it. 9 is 4 away from 5
    // and stays alone. A pair is represented by its larger value, as 3 and 5 give 5.
    EXPECT_EQ(groupRegionalShifts({ 5, 6, 7, 9, -12 }), (std::vector<int> { 6, 9, -12 }));
    EXPECT_EQ(groupRegionalShifts({ 3, 5 }), (std::vector<int> { 5 }));
    EXPECT_EQ(groupRegionalShifts({ 40, -40, 41 }), (std::vector<int> { 41, -40 }));
    EXPECT_TRUE(groupRegionalShifts({}).empty());

    const QImage page = generatedPage(192, 3000, 3);
    const GrayFrame previous = grayAt(page, 0, 1200, 192, 500);
    EXPECT_EQ(regionalVisionShifts(previous, grayAt(page, 0, 1290, 192, 500)), (std::vector<int> { 90 }));
}

} // namespace
