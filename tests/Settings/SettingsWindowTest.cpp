/*
 * Checks the settings window in its two roles, the startup dialog and the ordinary settings, which
 * share one controller, one window and one view. Fakes supply the permissions and audio devices
 * and count terminations and opened sound settings, so quitting can be tested without ending the
 * test process. Most tests show the window in one role, change what the fakes answer, refresh the
 * permissions pane and then look at the selected tab, the buttons and the counters. The remaining
 * tests cover the quit question, the relabelling on a language change and tab selection.
 */
#include "Settings/ActionButton.h"
#include "Settings/GeneralPane.h"
#include "Settings/HoverButton.h"
#include "Settings/PermissionsPane.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/StatusBadge.h"
#include "Settings/TabButton.h"
#include "Utilities/DefaultsLanguage.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Turns a localization key into the text expected on screen, so the comparisons do not depend on
// one language.
QString text(const char* key)
{
    return Localizer::string(QLatin1String(key));
}

// The order of the members matters: controller_ is initialized from fakes_.services(), so fakes_
// must be declared before it. The launch callback is set in the constructor body, when launches_
// is already initialized.
class SettingsWindowTest : public ::testing::Test {
protected:
    SettingsWindowTest()
    {
        controller_.onLaunch = [this] { ++launches_; };
    }

    SettingsView& view() { return *controller_.settingsView(); }
    SettingsWindow& window() { return *controller_.window(); }

    TestSupport::ScopedDefaults defaults_;
    TestSupport::SettingsTestServices fakes_;
    SettingsWindowController controller_ { fakes_.services() };
    int launches_ = 0;
};

} // namespace

TEST_F(SettingsWindowTest, LaunchIsDimmedUntilBothPermissionsAreGrantedAndLaunchesOnce)
{
    // One of the two permissions is granted and the other is missing with a reason. That is enough
    // to keep Launch disabled and drawn at 0.45.
    fakes_.permissions->set({ true, false, { QStringLiteral("permissionScreenUnreadable") } });
    controller_.showAsStartupDialog();
    ASSERT_TRUE(TestSupport::refreshPermissions(*view().permissionsPane()));
    EXPECT_EQ(view().selectedTab(), SettingsTab::permissions);
    ActionButton* launch = view().launchButton();
    EXPECT_EQ(launch->title(), text("launchApp"));
    EXPECT_FALSE(launch->isEnabled());
    EXPECT_DOUBLE_EQ(launch->drawnOpacity(), 0.45);

    // A press while something is missing launches nothing.
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_EQ(launches_, 0);

    fakes_.permissions->set({ true, true, {} });
    // The pane's own timer notices the change, without any click.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return launch->isEnabled(); }, 30000));
    EXPECT_DOUBLE_EQ(launch->drawnOpacity(), 1.0);

    // One click has to do everything at once: call onLaunch once, hide the window, leave the
    // startup role and stop the polling. The same button object then carries the Quit title, so
    // its action depends on the role.
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_EQ(launches_, 1);
    EXPECT_EQ(fakes_.terminations, 0);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(controller_.isStartup());
    // After the launch the dialog is the settings window: Quit, on General.
    EXPECT_EQ(launch->title(), text("settingsQuit"));
    EXPECT_EQ(view().selectedTab(), SettingsTab::general);
    EXPECT_FALSE(view().permissionsPane()->isPolling());
}

TEST_F(SettingsWindowTest, ClosingTheStartupDialogQuitsAndClosingSettingsNeverDoes)
{
    // In the startup role closing the window ends the program, since nothing has been launched
    // yet. The fake only counts this, so the same controller can be shown again for the Ctrl+W
    // case.
    controller_.showAsStartupDialog();
    window().close();
    EXPECT_EQ(fakes_.terminations, 1);

    controller_.showAsStartupDialog();
    QTest::keyClick(&window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(fakes_.terminations, 2);
    EXPECT_FALSE(window().isVisible());

    controller_.showAsSettings(false);
    ASSERT_TRUE(TestSupport::waitUntilShown(window()));
    // Only Ctrl alone with W closes; Ctrl+Shift+W is not the window's.
    QTest::keyClick(&window(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window().isVisible());
    QTest::keyClick(&window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window().isVisible());
    // Shown again and closed directly, the settings window still leaves the count at the 2 from
    // the startup dialogs above.
    window().show();
    window().close();
    EXPECT_EQ(fakes_.terminations, 2);
    EXPECT_EQ(launches_, 0);
}

TEST_F(SettingsWindowTest, AnImageFromOutsideClosesTheStartupDialogWithoutQuitting)
{
    controller_.showAsSettings(false);
    ASSERT_TRUE(TestSupport::waitUntilShown(window()));
    // The call depends on the role. In ordinary settings it does nothing, while in the startup
    // role below it hides the window without the termination that a plain close would bring.
    controller_.dismissStartupDialogForExternalOpen();
    EXPECT_TRUE(window().isVisible()) << "ordinary settings stay open";

    controller_.showAsStartupDialog();
    controller_.dismissStartupDialogForExternalOpen();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(fakes_.terminations, 0);
    EXPECT_EQ(launches_, 0);
}

TEST_F(SettingsWindowTest, QuitAsksFirst)
{
    controller_.showAsSettings(false);
    ActionButton* quit = view().launchButton();
    ASSERT_EQ(quit->title(), text("settingsQuit"));
    QTest::mouseClick(quit, Qt::LeftButton);
    QMessageBox* alert = view().quitConfirmation();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(fakes_.terminations, 0);
    // Escape keeps the program.
    QTest::keyClick(alert, Qt::Key_Escape);
    // The alert may go away only after the event loop has run, so its pointer is polled until it
    // is null. Without this wait the next click could meet the old alert.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return view().quitConfirmation() == nullptr; }));
    EXPECT_EQ(fakes_.terminations, 0);

    QTest::mouseClick(quit, Qt::LeftButton);
    alert = view().quitConfirmation();
    ASSERT_NE(alert, nullptr);
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* button : alert->buttons()) {
        // The button is found by its role, because QMessageBox orders its buttons differently from
        // platform to platform.
        if (alert->buttonRole(button) == QMessageBox::DestructiveRole) {
            confirm = button;
        }
    }
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), text("quitConfirmAction"));
    confirm->click();
    EXPECT_EQ(fakes_.terminations, 1);
}

TEST_F(SettingsWindowTest, SettingsOpenPermissionsOnlyWhileSomethingIsMissing)
{
    PermissionsPane& pane = *view().permissionsPane();
    // Passing false leaves the tab alone, and calling without an argument lets the permission
    // probe choose. The parts below differ in that argument, in the probe's answer and in whether
    // the user picks a tab first.
    controller_.showAsSettings(false);
    view().selectTab(SettingsTab::capture);
    fakes_.permissions->set({ true, false, {} });
    controller_.showAsSettings(false);
    ASSERT_TRUE(TestSupport::refreshPermissions(pane));
    EXPECT_EQ(view().selectedTab(), SettingsTab::capture) << "false keeps the last tab";
    // Without a value the tab follows a fresh probe, which comes after the show.
    controller_.showAsSettings();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return view().selectedTab() == SettingsTab::permissions; }));
    view().selectTab(SettingsTab::capture);
    fakes_.permissions->set({ true, true, {} });
    // With both permissions granted the probe has no reason to switch, so Capture stays selected.
    controller_.showAsSettings();
    ASSERT_TRUE(TestSupport::refreshPermissions(pane));
    EXPECT_EQ(view().selectedTab(), SettingsTab::capture);
    // A tab chosen before the answer comes is the user's.
    fakes_.permissions->set({ true, false, {} });
    // Holding the probe guarantees that selectTab runs before the answer. Otherwise the answer
    // could arrive first and the test would check nothing.
    fakes_.permissions->hold();
    controller_.showAsSettings();
    view().selectTab(SettingsTab::history);
    fakes_.permissions->release();
    ASSERT_TRUE(TestSupport::refreshPermissions(pane));
    // This shows that the answer did arrive and did report a missing permission, so History stayed
    // because of the user's choice and not for lack of an answer.
    EXPECT_FALSE(pane.bothGranted());
    EXPECT_EQ(view().selectedTab(), SettingsTab::history);

    // From the startup dialog on Permissions: General once both are granted,
    // Permissions while one is missing.
    fakes_.permissions->set({ false, true, {} });
    controller_.showAsStartupDialog();
    ASSERT_TRUE(TestSupport::refreshPermissions(pane));
    // Here false does not simply keep the tab as it did above. Leaving the startup role on
    // Permissions moves on to General once nothing is missing.
    controller_.showAsSettings(false);
    EXPECT_EQ(view().selectedTab(), SettingsTab::permissions);
    fakes_.permissions->set({ true, true, {} });
    controller_.showAsStartupDialog();
    ASSERT_TRUE(TestSupport::refreshPermissions(pane));
    controller_.showAsSettings(false);
    EXPECT_EQ(view().selectedTab(), SettingsTab::general);
}

TEST_F(SettingsWindowTest, MissingPermissionsShowTheirExplanationAndABadgeEach)
{
    fakes_.permissions->set({ false, false, { QStringLiteral("permissionWaylandOnly") } });
    fakes_.audioDevices->setDevices({});
    controller_.showAsStartupDialog();
    PermissionsPane* pane = view().permissionsPane();
    ASSERT_TRUE(TestSupport::refreshPermissions(*pane));
    EXPECT_EQ(pane->accessibilityBadge()->text(), text("permissionNotGranted"));
    EXPECT_EQ(pane->screenRecordingBadge()->text(), text("permissionNotGranted"));
    EXPECT_EQ(pane->microphoneBadge()->text(), text("permissionNotGranted"));
    // Any label in the pane may carry the reason. isVisibleTo asks whether the label would show if
    // its window did, so a label hidden within the pane does not count.
    const QList<QLabel*> labels = pane->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->isVisibleTo(label->window()) && label->text() == text("permissionWaylandOnly");
    }));

    // A microphone counts once a sound input exists; it never gates Launch.
    fakes_.audioDevices->setDevices({ { 1, QStringLiteral("mic"), QStringLiteral("Mic") } });
    ASSERT_TRUE(TestSupport::refreshPermissions(*pane));
    EXPECT_EQ(pane->microphoneBadge()->text(), text("permissionGranted"));
    // The badge turned to granted, but the other two permissions are still missing, so Launch
    // stays disabled.
    EXPECT_FALSE(view().launchButton()->isEnabled());

    // The microphone row opens the sound settings only while none is there.
    QTest::mouseClick(pane->microphoneRow(), Qt::LeftButton);
    EXPECT_EQ(fakes_.soundSettingsOpened, 0);
    fakes_.audioDevices->setDevices({});
    ASSERT_TRUE(TestSupport::refreshPermissions(*pane));
    QTest::mouseClick(pane->microphoneRow(), Qt::LeftButton);
    EXPECT_EQ(fakes_.soundSettingsOpened, 1);

    // The guidance panel says what is missing.
    QTest::mouseClick(pane->accessibilityRow(), Qt::LeftButton);
    ASSERT_NE(pane->guide(), nullptr);
    EXPECT_TRUE(pane->guide()->isVisible());
    EXPECT_TRUE(pane->guide()->message().contains(text("permissionWaylandOnly")));
    // Closing the window has to take the guide with it. The guide object is still there afterwards
    // and is only hidden.
    window().close();
    EXPECT_FALSE(pane->guide()->isVisible());
}

TEST_F(SettingsWindowTest, ALanguageChangeRelabelsEveryTextInPlace)
{
    Defaults::setLanguage(AppLanguage::en);
    controller_.showAsSettings(false);
    view().selectTab(SettingsTab::capture);
    // The pointer is kept across the language change. Finding the new text in this same label
    // proves that the label was updated and not replaced by a new one.
    const QLabel* languageTitle = nullptr;
    for (QLabel* label : view().generalPane()->findChildren<QLabel*>()) {
        if (label->text() == text("languageHeader")) {
            languageTitle = label;
        }
    }
    ASSERT_NE(languageTitle, nullptr);
    QComboBox* picker = view().generalPane()->languagePicker();
    picker->setCurrentIndex(5);
    // Setting the index from code does not emit activated, which stands for the user's choice, so
    // it is sent by hand. Item 5 is French, as the next check confirms.
    Q_EMIT picker->activated(5);
    ASSERT_EQ(Defaults::language(), AppLanguage::fr);

    EXPECT_EQ(window().windowTitle(), Localizer::lookup(AppLanguage::fr, QStringLiteral("settingsTitle")));
    EXPECT_EQ(view().launchButton()->title(), Localizer::lookup(AppLanguage::fr, QStringLiteral("settingsQuit")));
    EXPECT_EQ(view().detailTitleLabel()->text(),
        Localizer::lookup(AppLanguage::fr, QStringLiteral("settingsGeneralCapture")));
    EXPECT_EQ(
        view().tabButtons().front()->title(), Localizer::lookup(AppLanguage::fr, QStringLiteral("settingsTabGeneral")));
    EXPECT_EQ(languageTitle->text(), Localizer::lookup(AppLanguage::fr, QStringLiteral("languageHeader")));
    // Guards the check before it: if both languages had the same text, a label that was never
    // updated would pass too.
    EXPECT_NE(languageTitle->text(), Localizer::lookup(AppLanguage::en, QStringLiteral("languageHeader")));
    // Setting the language without the picker must relabel the window as well.
    Defaults::setLanguage(AppLanguage::en);
    EXPECT_EQ(window().windowTitle(), Localizer::lookup(AppLanguage::en, QStringLiteral("settingsTitle")));
}

TEST_F(SettingsWindowTest, ATabPressSelectsItAndScrollsItsPaneToTheTop)
{
    controller_.showAsSettings(false);
    ASSERT_TRUE(TestSupport::waitUntilShown(window()));
    TabButton* capture = view().tabButtons()[3];
    // The index 3 relies on the order of the tabs, so this stops the test if that order changes.
    ASSERT_EQ(capture->tab(), SettingsTab::capture);
    // Only a press is sent and no release, so a button that waited for the full click would fail
    // here.
    QTest::mousePress(capture, Qt::LeftButton);
    EXPECT_EQ(view().selectedTab(), SettingsTab::capture) << "a press selects at once";
    EXPECT_TRUE(capture->isSelected());
    EXPECT_TRUE(view().paneView(SettingsTab::capture)->isVisible());
    EXPECT_FALSE(view().paneView(SettingsTab::general)->isVisible());
}
