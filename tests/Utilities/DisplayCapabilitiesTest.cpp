/*
 * Checks when a list of screens counts as having a notch: one screen with a top inset and both
 * strips beside it is enough, at either position in a mixed list. The first test passes lists in
 * directly; the second uses the call without arguments, whose screens are replaced while a scoped
 * object lives.
 */
#include "Utilities/DisplayCapabilities.h"

#include <gtest/gtest.h>

namespace {

using DisplayCapabilities::ScreenInsets;

const ScreenInsets kExternal {};
const ScreenInsets kNotched { 32.0, QRectF(0, 0, 600, 32), QRectF(900, 0, 600, 32) };
// Only the left strip is empty, so this case shows that a single missing strip rules the notch
// out.
const ScreenInsets kInsetWithoutStrips { 32.0, QRectF(), QRectF(900, 0, 600, 32) };

TEST(DisplayCapabilitiesTest, NotchNeedsAnInsetAndBothStrips)
{
    struct Case {
        std::vector<ScreenInsets> screens;
        bool expected;
    };
    const Case cases[] = {
        { {}, false },
        { { kExternal, kExternal }, false },
        { { kNotched }, true },
        { { kExternal, kNotched }, true },
        { { kNotched, kExternal }, true },
        { { kInsetWithoutStrips }, false },
        { { ScreenInsets { 0.0, kNotched.auxiliaryTopLeftArea, kNotched.auxiliaryTopRightArea } }, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayCapabilities::supportsHistoryPanelNotch(c.screens), c.expected) << c.screens.size();
    }
}

TEST(DisplayCapabilitiesTest, LinuxScreensHaveNoNotchUnlessInjected)
{
    EXPECT_FALSE(DisplayCapabilities::supportsHistoryPanelNotch());
    {
        DisplayCapabilities::ScopedScreenInsets injected([] { return std::vector { kExternal, kNotched }; });
        EXPECT_TRUE(DisplayCapabilities::supportsHistoryPanelNotch());
    }
    EXPECT_FALSE(DisplayCapabilities::supportsHistoryPanelNotch());
}

} // namespace
