/*
 * Checks when the permissions pane runs its probe, that the probe stays off the main thread, and
 * which answers may reach the badges. The fixture drives a settings window with a fast poll and a
 * fake probe that can be held. The tests on hanging probes wait until one call is blocked, change
 * the window or the next answer, release the probe and then look at what the pane shows. The waits
 * let the event loop run, which the poll and its results depend on.
 */
#include "Settings/ActionButton.h"
#include "Settings/HoverButton.h"
#include "Settings/PermissionsPane.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/StatusBadge.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Used for the poll and for the witness timer in probesStay(), so that one tick there corresponds
// to one poll period.
constexpr auto interval = 20ms;

// The settings window with a quick permission poll and a probe the test can hold.
class PermissionPollingTest : public ::testing::Test {
protected:
    // Static because it runs while controller_ is still being initialised; it touches only the
    // fakes passed in, which are built by then.
    static SettingsServices quickServices(TestSupport::SettingsTestServices& fakes)
    {
        SettingsServices services = fakes.services();
        services.permissionRefreshInterval = interval;
        return services;
    }

    // Frees a held probe even when an ASSERT ended the test early. This body runs before the
    // members are destroyed, so the fakes still exist and no thread stays blocked while the
    // controller goes away.
    ~PermissionPollingTest() override { probe().release(); }

    TestSupport::FakePermissionProbe& probe() { return *fakes_.permissions; }
    SettingsView& view() { return *controller_.settingsView(); }
    PermissionsPane& pane() { return *view().permissionsPane(); }

    bool probesGoOn()
    {
        const int before = probe().calls();
        // Three more calls are required because a single one could come from a probe already on
        // its way when the poll stopped.
        return TestSupport::waitUntil([&] { return probe().calls() >= before + 3; });
    }

    // Counts the probes while a timer of the poll's own interval ticks
    // twenty times: a stopped poll adds at most the one already under way.
    bool probesStay()
    {
        const int before = probe().calls();
        int ticks = 0;
        QTimer witness;
        witness.setInterval(interval);
        QObject::connect(&witness, &QTimer::timeout, [&] { ++ticks; });
        witness.start();
        // Twenty ticks of 20 ms make about 400 ms, time for many polls if the timer still ran,
        // against the one extra call allowed below. If the ticks do not come in time, the result
        // is false as well.
        const bool watched = TestSupport::waitUntil([&] { return ticks >= 20; });
        return watched && probe().calls() <= before + 1;
    }

    TestSupport::ScopedDefaults defaults_;
    TestSupport::SettingsTestServices fakes_;
    // Must stay below fakes_, from which it gets its services; it is then also destroyed before
    // them.
    SettingsWindowController controller_ { quickServices(fakes_) };
};

} // namespace

TEST_F(PermissionPollingTest, AProbeThatHangsHoldsNothingOnTheMainThread)
{
    probe().set({ false, false, {} });
    // Settles on "not granted" first, so the granted answer given to the held probe can be
    // recognised when it arrives.
    ASSERT_TRUE(TestSupport::refreshPermissions(pane()));
    probe().holdAnswering({ true, true, {} });
    controller_.showAsStartupDialog();
    // From here on one probe is known to be stuck, so the steps below really run during the hang.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return probe().blocked() == 1; }));

    // While the probe hangs the window goes on: tabs, the guidance panel, a
    // press on the dimmed Launch button, the switch to ordinary settings.
    view().selectTab(SettingsTab::capture);
    view().selectTab(SettingsTab::permissions);
    QTest::mouseClick(pane().accessibilityRow(), Qt::LeftButton);
    QTest::mouseClick(view().launchButton(), Qt::LeftButton);
    controller_.showAsSettings();
    bool turned = false;
    // A zero timer fires only when the event loop turns, so the flag stays false if the main
    // thread is waiting for the probe.
    QTimer::singleShot(0, &view(), [&] { turned = true; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return turned; }));
    // Also shows that the polls falling due in the meantime did not pile further probes onto the
    // stuck one.
    EXPECT_EQ(probe().blocked(), 1) << "all of it ran while the probe still hung";
    EXPECT_FALSE(pane().bothGranted());

    probe().release();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return pane().bothGranted(); }));
    EXPECT_EQ(pane().accessibilityBadge()->text(), Localizer::string(QStringLiteral("permissionGranted")));
    EXPECT_FALSE(probe().ranOnMainThread());
}

TEST_F(PermissionPollingTest, ProbesRunWhileTheTabOrTheStartupDialogIsShownAndStopWhenHidden)
{
    controller_.showAsSettings(true);
    EXPECT_TRUE(probesGoOn()) << "the Permissions tab in ordinary settings";
    controller_.window()->close();
    EXPECT_FALSE(pane().isPolling());
    EXPECT_TRUE(probesStay()) << "window closed";

    controller_.showAsSettings(true);
    EXPECT_TRUE(probesGoOn()) << "shown again";
    view().selectTab(SettingsTab::capture);
    EXPECT_TRUE(probesStay()) << "another tab of ordinary settings";

    // The startup dialog's Launch button follows the probes on every tab.
    controller_.showAsStartupDialog();
    view().selectTab(SettingsTab::capture);
    EXPECT_TRUE(probesGoOn()) << "another tab of the startup dialog";
    controller_.window()->hide();
    EXPECT_TRUE(probesStay()) << "startup dialog hidden";
    // Goes to the window directly, not through the controller, so polling has to resume from the
    // window being shown.
    controller_.window()->show();
    EXPECT_TRUE(probesGoOn()) << "startup dialog shown again";
    EXPECT_FALSE(probe().ranOnMainThread());
}

TEST_F(PermissionPollingTest, AnAnswerAskedForBeforeTheWindowHidAndShowedIsNeverApplied)
{
    probe().set({ true, true, {} });
    controller_.showAsSettings(true);
    ASSERT_TRUE(TestSupport::refreshPermissions(pane()));
    std::vector<bool> applied;
    // Notes the state at each refresh, so a stale answer that showed briefly and was then
    // corrected is still found.
    QObject::connect(
        &pane(), &PermissionsPane::statusRefreshed, &pane(), [&] { applied.push_back(pane().state().accessibility); });

    // A probe that sees input missing hangs across a hide and a show.
    probe().holdAnswering({ false, true, {} });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return probe().blocked() == 1; }));
    controller_.window()->close();
    // Later probes get this answer, while the blocked one keeps the missing input it was given. A
    // false in the list can therefore only come from the old probe.
    probe().set({ true, true, {} });
    controller_.showAsSettings(true);
    probe().release();

    ASSERT_TRUE(TestSupport::refreshPermissions(pane()));
    // With an empty list the count of false values would be 0 and prove nothing.
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(std::count(applied.begin(), applied.end(), false), 0) << "the stale answer was shown";
    EXPECT_TRUE(pane().accessibilityBadge()->isGranted());
}

TEST_F(PermissionPollingTest, ARefreshAskedForDuringAProbeGetsTheAnswerOfALaterOne)
{
    // Launch pressed just after granting: the answer under way is older than the press.
    probe().set({ false, false, {} });
    probe().hold();
    controller_.showAsStartupDialog();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return probe().blocked() == 1; }));
    probe().set({ true, true, {} });
    // Kept apart from granted, so a callback that never came can be told from one that came while
    // permissions were missing.
    bool seen = false;
    bool granted = false;
    pane().refreshPermissionStatus([&] {
        seen = true;
        // Taken inside the callback, because a later poll could correct the state and hide a
        // callback that was answered too early.
        granted = pane().bothGranted();
    });
    probe().release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return seen; }));
    EXPECT_TRUE(granted);
    EXPECT_TRUE(view().launchButton()->isEnabled());
}
