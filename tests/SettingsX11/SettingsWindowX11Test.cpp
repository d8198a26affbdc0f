#include "Settings/SettingsView.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SettingsWindowController.h"
#include "Utilities/DefaultsLanguage.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SettingsWindowX11Test : public ::testing::Test {
protected:
    TestSupport::ScopedDefaults defaults_;
    TestSupport::SettingsTestServices fakes_;
    SettingsWindowController controller_ { fakes_.services() };
};

// The window as it is drawn, saved when VISTEL_SCREENSHOT_DIR names a folder.
void saveScreenshot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    ASSERT_TRUE(window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

TEST_F(SettingsWindowX11Test, TheStartupDialogIsTallerWithItsTopEdgeWhereItWas)
{
    SettingsWindow& window = *controller_.window();
    controller_.showAsStartupDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(760, 600));
    const int top = window.geometry().top();
    controller_.showAsSettings(false);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return window.size() == QSize(760, 560); }));
    EXPECT_EQ(window.geometry().top(), top);
    controller_.showAsStartupDialog();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return window.size() == QSize(760, 600); }));
}

TEST_F(SettingsWindowX11Test, EveryTabInThreeLanguages)
{
    if (qEnvironmentVariableIsEmpty("VISTEL_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "set VISTEL_SCREENSHOT_DIR to look at the tabs";
    }
    SettingsWindow& window = *controller_.window();
    controller_.showAsStartupDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    saveScreenshot(window, QStringLiteral("startup-en"));
    controller_.showAsSettings(false);
    for (const AppLanguage language : { AppLanguage::en, AppLanguage::fr, AppLanguage::ru }) {
        Defaults::setLanguage(language);
        for (const SettingsTab tab : SettingsTabs::all) {
            controller_.settingsView()->selectTab(tab);
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("%1-%2").arg(rawValue(language)).arg(int(tab), 2, 10, QLatin1Char('0'));
            saveScreenshot(window, name);
            // The whole pane, also what lies below the visible area.
            if (QWidget* pane = controller_.settingsView()->paneView(tab)) {
                saveScreenshot(*pane, name + QStringLiteral("-pane"));
            }
        }
    }
    Defaults::setLanguage(AppLanguage::en);
}
