/*
 * Runs a table of window descriptions through EwmhWindowLevel::level and compares each result with
 * the expected stacking level, or with no level for windows that must stay unlisted.
 */
#include "Platform/X11/EwmhWindowLevel.h"

#include "Platform/ScreenCaptureBackend.h"

#include <gtest/gtest.h>

TEST(EwmhWindowLevel, TypeAndStateGiveTheLevelsTheFiltersExpect)
{
    using Type = EwmhWindow::Type;
    // The flags after the type are override-redirect, modal and above, in that order, and flags
    // left out count as unset. Modal outranks above for an ordinary window, while a dock keeps its
    // level with both set.
    const struct {
        EwmhWindow window;
        std::optional<int> level;
    } cases[] = {
        { { Type::other }, WindowLevel::normal },
        { { Type::other, false, false, true }, WindowLevel::floating },
        { { Type::other, false, true, true }, WindowLevel::modalPanel },
        { { Type::dock }, WindowLevel::dock },
        { { Type::dock, false, true, true }, WindowLevel::dock },
        { { Type::notification }, WindowLevel::status },
        { { Type::menu }, WindowLevel::popUpMenu },
        { { Type::tooltip }, WindowLevel::popUpMenu },
        { { Type::dragAndDrop }, WindowLevel::popUpMenu },
        // Windows the window manager does not place sit above all it does.
        { { Type::other, true }, WindowLevel::popUpMenu },
        { { Type::dock, true }, WindowLevel::popUpMenu },
        { { Type::notification, true, true, true }, WindowLevel::popUpMenu },
        // Desktop windows are never listed, override-redirect or not.
        { { Type::desktop }, std::nullopt },
        { { Type::desktop, true, false, true }, std::nullopt },
    };
    // The message prints the fields because a failure would otherwise not tell which row it came
    // from.
    for (const auto& c : cases) {
        EXPECT_EQ(EwmhWindowLevel::level(c.window), c.level)
            << "type " << int(c.window.type) << " override " << c.window.overrideRedirect << " modal " << c.window.modal
            << " above " << c.window.above;
    }
}
