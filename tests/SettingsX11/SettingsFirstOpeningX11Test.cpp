#include "Settings/PermissionsPane.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SettingsWindowController.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"
#include "support/x11/X11DesktopTest.h"

#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

// Notes the tab the settings view shows when its window appears.
class TabWhenShown final : public QObject {
public:
    explicit TabWhenShown(SettingsWindowController& controller)
        : controller_(controller)
    {
        controller_.window()->installEventFilter(this);
    }

    std::optional<SettingsTab> tab;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !tab) {
            tab = controller_.settingsView()->selectedTab();
        }
        return false;
    }

private:
    SettingsWindowController& controller_;
};

// The settings window made at the first Settings of a run that passed the
// launch gate, as the program makes it, under openbox: the permission check
// it starts then has not answered when the window is asked to open.
class SettingsFirstOpeningX11Test : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(startWindowManager());
    }

    void TearDown() override
    {
        fakes_.permissions->release();
        watcher_.reset();
        controller_.reset();
        X11DesktopTest::TearDown();
    }

    // A new window asked to open as settings while the check is held; it
    // waits for the answer at most firstAnswerWait.
    void openWhileTheCheckIsHeld(const PermissionState& state, std::chrono::milliseconds firstAnswerWait)
    {
        fakes_.permissions->holdAnswering(state);
        SettingsServices services = fakes_.services();
        services.firstAnswerWait = firstAnswerWait;
        controller_ = std::make_unique<SettingsWindowController>(services);
        watcher_ = std::make_unique<TabWhenShown>(*controller_);
        controller_->showAsSettings();
    }

    SettingsView& view() { return *controller_->settingsView(); }

    TestSupport::ScopedDefaults defaults_;
    TestSupport::SettingsTestServices fakes_;
    std::unique_ptr<SettingsWindowController> controller_;
    std::unique_ptr<TabWhenShown> watcher_;
};

} // namespace

// The answer comes a moment later, within the wait: the window opens on the
// tab the rule picks from it, General with both granted, Permissions while one
// is missing. The wait is one no busy machine reaches.
TEST_F(SettingsFirstOpeningX11Test, TheFirstSettingsOpenOnTheTabTheAnswerPicks)
{
    struct Case {
        const char* what;
        PermissionState state;
        SettingsTab tab;
    };
    const Case cases[] = {
        { "both granted", { true, true, {} }, SettingsTab::general },
        { "screen capture missing", { true, false, {} }, SettingsTab::permissions },
        { "input missing", { false, true, {} }, SettingsTab::permissions },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWhileTheCheckIsHeld(c.state, std::chrono::minutes(10));
        QTest::qWait(150);
        EXPECT_FALSE(controller_->window()->isVisible()) << "shown before the answer";
        fakes_.permissions->release();
        ASSERT_TRUE(TestSupport::waitUntilShown(*controller_->window(), kScreenMs));
        ASSERT_TRUE(watcher_->tab);
        EXPECT_EQ(*watcher_->tab, c.tab) << "the tab it opened on";
        // Later answers agree and leave it there.
        ASSERT_TRUE(TestSupport::refreshPermissions(*view().permissionsPane()));
        EXPECT_EQ(view().selectedTab(), c.tab);
        controller_->window()->close();
        controller_.reset();
    }
}

// A check that does not answer keeps the window waiting only a moment; it
// opens on Permissions, and moves to General when the answer says both are
// granted, unless the user chose a tab before.
TEST_F(SettingsFirstOpeningX11Test, ACheckThatHangsOpensTheWindowAndItsAnswerStillPicksTheTab)
{
    for (const bool userChoosesATab : { false, true }) {
        SCOPED_TRACE(userChoosesATab ? "a tab chosen first" : "no tab chosen");
        openWhileTheCheckIsHeld({ true, true, {} }, std::chrono::milliseconds(1000));
        ASSERT_TRUE(TestSupport::waitUntilShown(*controller_->window(), kScreenMs));
        EXPECT_EQ(fakes_.permissions->blocked(), 1) << "shown before the answer";
        EXPECT_EQ(view().selectedTab(), SettingsTab::permissions);
        if (userChoosesATab) {
            view().selectTab(SettingsTab::about);
        }
        fakes_.permissions->release();
        const SettingsTab expected = userChoosesATab ? SettingsTab::about : SettingsTab::general;
        EXPECT_TRUE(TestSupport::waitUntil([&] { return view().selectedTab() == expected; }, kScreenMs));
        ASSERT_TRUE(TestSupport::refreshPermissions(*view().permissionsPane()));
        EXPECT_EQ(view().selectedTab(), expected);
        controller_->window()->close();
        controller_.reset();
    }
}
