/*
 * Checks how the display session is derived from environment variables and how the permissions
 * pane words its rows for it. The first test passes hand-built environments to
 * DisplaySession::kind; the second changes the process environment through a scoped guard, since
 * the pane is given only its services. The probe returns fixed answers, so differences between the
 * two passes come from the session alone.
 */
#include "Platform/DisplaySession.h"
#include "Settings/PermissionsPane.h"
#include "Settings/StatusBadge.h"
#include "Utilities/Localizer.h"
#include "support/settings/SettingsTestServices.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Kind = DisplaySession::Kind;

// One table row; an empty string means that the variable is left out of the environment, not that
// it is set to nothing.
struct SessionCase {
    const char* name;
    const char* display;
    const char* waylandDisplay;
    const char* sessionType;
    Kind expected;
};

TEST(DisplaySessionTest, AnXServerInsideAWaylandSessionIsXWayland)
{
    // DISPLAY alone gives x11, and DISPLAY with either Wayland mark gives xwayland. Without
    // DISPLAY the Wayland marks give waylandOnly, and a tty session gives none.
    const SessionCase cases[] = {
        { "plain X11", ":0", "", "x11", Kind::x11 },
        { "X11 without a session type", ":0", "", "", Kind::x11 },
        { "Wayland socket beside DISPLAY", ":0", "wayland-0", "", Kind::xwayland },
        { "session type beside DISPLAY", ":0", "", "wayland", Kind::xwayland },
        { "both marks", ":1", "wayland-1", "wayland", Kind::xwayland },
        { "Wayland only", "", "wayland-0", "wayland", Kind::waylandOnly },
        { "tty", "", "", "tty", Kind::none },
    };
    for (const SessionCase& c : cases) {
        // Starts empty for each row, so variables of the machine running the test have no
        // influence.
        QProcessEnvironment environment;
        for (const auto& [name, value] : { std::pair { "DISPLAY", c.display },
                 std::pair { "WAYLAND_DISPLAY", c.waylandDisplay }, std::pair { "XDG_SESSION_TYPE", c.sessionType } }) {
            if (*value != '\0') {
                environment.insert(QLatin1String(name), QLatin1String(value));
            }
        }
        EXPECT_EQ(DisplaySession::kind(environment), c.expected) << c.name;
    }
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    // The members are initialised in declaration order and before the body, so the old value is
    // saved before the variable changes. An empty value removes the variable.
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name)
        , wasSet_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~ScopedVariable()
    {
        if (wasSet_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the callers pass string
    // literals.
    const char* name_;
    // Needed beside old_, because qgetenv returns an empty array both for an unset variable and
    // for one set to an empty value.
    bool wasSet_;
    QByteArray old_;
};

// Searches labels at any depth below the pane, hidden ones included, for exactly this text.
bool showsLabel(const QWidget& pane, const QString& text)
{
    const QList<QLabel*> labels = pane.findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) { return label->text() == text; });
}

TEST(PermissionsPaneTest, UnderXWaylandTheCaptureAndInputRowsSayWhatHoldsInsteadOfGranted)
{
    const auto text = [](const char* key) { return Localizer::string(QLatin1String(key)); };
    for (const bool xwayland : { false, true }) {
        // The guards are set before the pane is built and undone at the end of each pass, so the
        // second pass starts from the original environment.
        const ScopedVariable display("DISPLAY", ":5");
        const ScopedVariable wayland("WAYLAND_DISPLAY", xwayland ? "wayland-0" : "");
        // Removed in both passes: a "wayland" value inherited from the desktop would turn the
        // plain X11 pass into XWayland.
        const ScopedVariable type("XDG_SESSION_TYPE", "");
        SettingsServices services;
        services.probePermissions = [] { return PermissionState { true, true, {} }; };
        PermissionsPane pane(services);
        ASSERT_TRUE(TestSupport::refreshPermissions(pane));
        EXPECT_EQ(
            pane.screenRecordingBadge()->text(), text(xwayland ? "permissionXWaylandCapture" : "permissionGranted"))
            << xwayland;
        EXPECT_EQ(pane.accessibilityBadge()->text(), text(xwayland ? "permissionXWaylandInput" : "permissionGranted"))
            << xwayland;
        // The flag doubles as the expected value: the special text is there exactly when it is
        // true, the ordinary one below exactly when it is false.
        EXPECT_EQ(showsLabel(pane, text("screenRecordingDescriptionXWayland")), xwayland);
        EXPECT_EQ(showsLabel(pane, text("accessibilityDescriptionXWayland")), xwayland);
        EXPECT_EQ(showsLabel(pane, text("screenRecordingDescription")), !xwayland);
    }
    // Missing stays missing, whatever the session.
    const ScopedVariable display("DISPLAY", ":5");
    // A Wayland socket name beside DISPLAY marks the session as XWayland, as in the third row of
    // the table above.
    const ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-0");
    SettingsServices services;
    services.probePermissions = [] { return PermissionState { false, false, {} }; };
    PermissionsPane pane(services);
    ASSERT_TRUE(TestSupport::refreshPermissions(pane));
    // The XWayland wording replaces only the granted text, so a denied permission must not be
    // covered by it.
    EXPECT_EQ(pane.screenRecordingBadge()->text(), text("permissionNotGranted"));
    EXPECT_EQ(pane.accessibilityBadge()->text(), text("permissionNotGranted"));
}

} // namespace
