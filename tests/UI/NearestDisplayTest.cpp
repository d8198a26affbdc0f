#include "UI/NearestDisplay.h"

#include <gtest/gtest.h>

namespace {

struct NearestCase {
    const char* name;
    QRect area;
    std::vector<QRect> frames;
    std::optional<size_t> expected;
};

// Three monitors side by side, as one screen split in three.
const QRect kLeft(0, 0, 1280, 1080);
const QRect kMiddle(1280, 0, 1280, 1080);
const QRect kRight(2560, 0, 1280, 1080);

TEST(NearestDisplay, TakesTheFrameHoldingMostOfTheAreaElseTheClosestOne)
{
    const std::vector<NearestCase> cases {
        { "on one", QRect(100, 100, 300, 200), { kMiddle, kLeft, kRight }, 1 },
        { "across a seam, mostly right", QRect(2400, 100, 400, 200), { kMiddle, kLeft, kRight }, 2 },
        { "across a seam, mostly middle", QRect(2300, 100, 400, 200), { kMiddle, kLeft, kRight }, 0 },
        // A monitor that went away: the one beside it, not the one beyond.
        { "right one gone", kRight, { kMiddle, kLeft }, 0 },
        { "left one gone", kLeft, { kMiddle, kRight }, 0 },
        // The screen shrank: a window left past its end goes to the last one.
        { "past the end", QRect(3000, 500, 200, 100), { kLeft, kMiddle }, 1 },
        { "below", QRect(1300, 1500, 200, 100), { kLeft, kMiddle, kRight }, 1 },
        // The closest corner counts, not the rows or columns alone.
        { "diagonal", QRect(4000, 1200, 100, 100), { kLeft, QRect(2560, 0, 1280, 2000) }, 1 },
        // Equally close or equally shared: the earlier one (the primary comes first).
        { "tie on the gap", QRect(1270, 2000, 20, 20), { kMiddle, kLeft }, 0 },
        { "tie on the share", QRect(1180, 100, 200, 100), { kMiddle, kLeft }, 0 },
        { "empty area on a frame", QRect(100, 100, 0, 0), { kMiddle, kLeft }, 1 },
        { "no frames", QRect(0, 0, 10, 10), {}, std::nullopt },
    };
    for (const NearestCase& c : cases) {
        EXPECT_EQ(NearestDisplay::indexAmong(c.area, c.frames), c.expected) << c.name;
    }
}

struct FollowCase {
    const char* name;
    QRect window;
    NearestDisplay::Layout before;
    NearestDisplay::Layout after;
    QRect expected;
};

NearestDisplay::Display display(const char* name, const QRect& frame, int panelHeight = 0)
{
    return { QString::fromLatin1(name), frame, frame.adjusted(0, panelHeight, 0, 0) };
}

TEST(NearestDisplay, AWindowFollowsItsDisplayOrComesWholeOntoTheNearest)
{
    // A laptop right of an external monitor, then undocked: the
    // laptop moves to the left and the screen shrinks to it.
    const NearestDisplay::Layout docked { display("eDP-1", QRect(1920, 0, 1920, 1080)),
        display("HDMI-1", QRect(0, 0, 1920, 1080)) };
    const NearestDisplay::Layout undocked { display("eDP-1", QRect(0, 0, 1920, 1080)) };
    const NearestDisplay::Layout externalGone { display("eDP-1", QRect(1920, 0, 1920, 1080)) };
    const std::vector<FollowCase> cases {
        { "stays on its unchanged display", QRect(2500, 300, 200, 100), docked, externalGone,
            QRect(2500, 300, 200, 100) },
        { "partly off its unchanged display, as the user left it", QRect(3700, 300, 200, 100), docked, externalGone,
            QRect(3700, 300, 200, 100) },
        { "its display went: whole onto the nearest, no further", QRect(900, 300, 200, 100), docked, externalGone,
            QRect(1920, 300, 200, 100) },
        { "goes along with its display", QRect(2500, 300, 200, 100), docked, undocked, QRect(580, 300, 200, 100) },
        // The window manager had left a strip of it in view: its middle was
        // still on the laptop's old place.
        { "a strip the window manager kept", QRect(1898, 300, 200, 100), externalGone, undocked,
            QRect(0, 300, 200, 100) },
        { "past the end of a display that shrank", QRect(1800, 1000, 200, 100),
            { display("eDP-1", QRect(0, 0, 2560, 1440)) }, { display("eDP-1", QRect(0, 0, 1920, 1080)) },
            QRect(1720, 980, 200, 100) },
        { "into the usable part, below the panel", QRect(900, -80, 200, 100),
            { display("HDMI-1", QRect(0, 0, 1920, 1080)) }, { display("eDP-1", QRect(0, 0, 1920, 1080), 30) },
            QRect(900, 30, 200, 100) },
        { "larger than the display: its top left", QRect(100, 100, 2500, 1200),
            { display("eDP-1", QRect(0, 0, 2560, 1440)) }, { display("eDP-1", QRect(0, 0, 1920, 1080)) },
            QRect(0, 0, 2500, 1200) },
        // A display without a name is never taken for another.
        { "nothing known before, middle on no display", QRect(2500, 300, 200, 100),
            { display("", QRect(1920, 0, 1920, 1080)) }, undocked, QRect(1720, 300, 200, 100) },
        { "no display left", QRect(2500, 300, 200, 100), docked, {}, QRect(2500, 300, 200, 100) },
    };
    for (const FollowCase& c : cases) {
        EXPECT_EQ(NearestDisplay::follow(c.window, c.before, c.after), c.expected) << c.name;
    }
}

TEST(NearestDisplay, TheArrangementIsTheDisplaysAndTheirPlacesNotTheirUsableParts)
{
    const NearestDisplay::Layout docked { display("eDP-1", QRect(1920, 0, 1920, 1080)),
        display("HDMI-1", QRect(0, 0, 1920, 1080)) };
    NearestDisplay::Layout withPanel = docked;
    withPanel[0].available.setTop(40);
    EXPECT_TRUE(NearestDisplay::sameArrangement(docked, withPanel));
    NearestDisplay::Layout moved = docked;
    moved[0].frame.moveLeft(0);
    EXPECT_FALSE(NearestDisplay::sameArrangement(docked, moved));
    NearestDisplay::Layout renamed = docked;
    renamed[1].name = QStringLiteral("DP-2");
    EXPECT_FALSE(NearestDisplay::sameArrangement(docked, renamed));
    EXPECT_FALSE(NearestDisplay::sameArrangement(docked, { docked[0] }));
}

} // namespace
