#include "UI/OutsideAreaPlacement.h"

#include <gtest/gtest.h>

namespace {

using OutsideAreaPlacement::frameOutside;

struct OutsideCase {
    const char* name;
    QRectF area;
    QRectF preferred;
    std::vector<QRectF> displays;
    std::optional<QRectF> expected;
};

const QRectF kLeft(-1920, 0, 1920, 1080);
const QRectF kMain(0, 0, 1920, 1080);
const QSizeF kBar(216, 32);

TEST(OutsideAreaPlacement, KeepsClearOfTheAreaOnTheDisplaysInOrderOrGivesUp)
{
    const std::vector<OutsideCase> cases {
        { "preferred clear", QRectF(400, 300, 600, 400), QRectF(776, 708, 216, 32), { kMain },
            QRectF(776, 708, 216, 32) },
        // Inside the area (a toolbar clamped into a tall selection): above
        // fails, below fails, left of it has room.
        { "full height", QRectF(400, 4, 600, 1072), QRectF(776, 1000, 216, 32), { kMain },
            QRectF(400 - 8 - 216, 1072 + 4 - 32, 216, 32) },
        // Preferred off every display is not taken, even when clear.
        { "preferred off screen", QRectF(400, 300, 600, 400), QRectF(776, 1070, 216, 32), { kMain },
            QRectF(1000 - 216, 708, 216, 32) },
        // Within the clearance is not clear.
        { "too close", QRectF(400, 300, 600, 400), QRectF(776, 703, 216, 32), { kMain },
            QRectF(1000 - 216, 708, 216, 32) },
        { "whole display, another beside", kMain, QRectF(1700, 1040, 216, 32), { kMain, kLeft },
            QRectF(-8 - 216, 1080 - 4 - 32, 216, 32) },
        { "whole display, alone", kMain, QRectF(1700, 1040, 216, 32), { kMain }, std::nullopt },
        { "no displays", QRectF(0, 0, 10, 10), QRectF(100, 100, 216, 32), {}, std::nullopt },
    };
    for (const OutsideCase& c : cases) {
        const std::optional<QRectF> frame = frameOutside(kBar, c.area, c.preferred, c.displays);
        EXPECT_EQ(frame, c.expected) << c.name;
        if (frame) {
            EXPECT_TRUE(OutsideAreaPlacement::isClear(*frame, c.area)) << c.name;
        }
    }
}

TEST(OutsideAreaPlacement, AWindowLargerThanEveryRoomLeftFitsNowhere)
{
    // A strip of 100 points beside the area cannot hold a 216-point bar, but
    // a narrow one fits there.
    const QRectF area(100 + 8 + 4, 0, 1920 - 112, 1080);
    EXPECT_EQ(frameOutside(kBar, area, QRectF(1000, 500, 216, 32), { kMain }), std::nullopt);
    const std::optional<QRectF> narrow = frameOutside(QSizeF(60, 32), area, QRectF(1000, 500, 60, 32), { kMain });
    ASSERT_TRUE(narrow);
    EXPECT_TRUE(kMain.contains(*narrow));
    EXPECT_TRUE(OutsideAreaPlacement::isClear(*narrow, area));
}

TEST(OutsideAreaPlacement, AMessageTakesTheMiddleOfTheFirstDisplayWhoseMiddleIsClear)
{
    using OutsideAreaPlacement::centredOutside;
    const QSizeF toast(300, 32);
    // The area away from the middle leaves it free.
    EXPECT_EQ(centredOutside(toast, QRectF(0, 0, 400, 300), { kMain }), QRectF(810, 524, 300, 32));
    // The whole display recorded: the other display's middle.
    EXPECT_EQ(centredOutside(toast, kMain, { kMain, kLeft }), QRectF(-1920 + 810, 524, 300, 32));
    // A middle covered and no other display: beside the area.
    const std::optional<QRectF> beside = centredOutside(toast, QRectF(700, 400, 500, 300), { kMain });
    ASSERT_TRUE(beside);
    EXPECT_TRUE(OutsideAreaPlacement::isClear(*beside, QRectF(700, 400, 500, 300)));
    EXPECT_EQ(centredOutside(toast, kMain, { kMain }), std::nullopt);
}

} // namespace

namespace {

struct DragCase {
    const char* name;
    QRectF from;
    QRectF to;
    QRectF expected;
};

TEST(OutsideAreaPlacement, ADraggedWindowStopsAtTheEdgeItCameFromAndSlidesAlongIt)
{
    // The area and the 8 points kept clear around it: x 392..1008, y 292..708.
    const QRectF area(400, 300, 600, 400);
    const std::vector<DragCase> cases {
        { "clear all the way", QRectF(776, 708, 216, 32), QRectF(1100, 900, 216, 32), QRectF(1100, 900, 216, 32) },
        { "down from above", QRectF(776, 708, 216, 32), QRectF(700, 500, 216, 32), QRectF(700, 708, 216, 32) },
        // Deep inside, where the left edge is nearer: it stays above.
        { "down deep from above", QRectF(776, 708, 216, 32), QRectF(420, 310, 216, 32), QRectF(420, 708, 216, 32) },
        { "right from the left", QRectF(100, 500, 216, 32), QRectF(600, 520, 216, 32), QRectF(176, 520, 216, 32) },
        { "left from the right", QRectF(1100, 500, 216, 32), QRectF(900, 480, 216, 32), QRectF(1008, 480, 216, 32) },
        { "up from below", QRectF(500, 100, 216, 32), QRectF(520, 290, 216, 32), QRectF(520, 292 - 32, 216, 32) },
        // From a corner, clear of two edges: the nearer one holds it.
        { "from the top-left corner", QRectF(100, 800, 216, 32), QRectF(200, 690, 216, 32), QRectF(200, 708, 216, 32) },
        // A window that stood in the area leaves it by the nearest edge.
        { "already inside", QRectF(500, 400, 216, 32), QRectF(410, 400, 216, 32), QRectF(410, 292 - 32, 216, 32) },
    };
    for (const DragCase& c : cases) {
        const QRectF frame = OutsideAreaPlacement::draggedFrame(c.from, c.to, area);
        EXPECT_EQ(frame, c.expected) << c.name;
        EXPECT_TRUE(OutsideAreaPlacement::isClear(frame, area)) << c.name;
    }
}

} // namespace
