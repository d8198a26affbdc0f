#include "Update/UpdatePresenter.h"

#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Update/UpdateChecker.h"
#include "Utilities/Localizer.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdatePresenter, TheTrayItemFollowsTheUpdateState)
{
    UpdateChecker::Configuration configuration;
    configuration.currentVersion = QStringLiteral("2.0");
    UpdateChecker::makeShared(configuration);
    const auto text = [](const char* key) { return Localizer::string(QLatin1String(key)); };
    struct Case {
        UpdateState state;
        QString title;
        bool enabled;
        bool hasAction;
    };
    const Case cases[] = {
        { UpdateState::make(UpdateState::Kind::idle), text("checkForUpdatesMenu"), true, true },
        { UpdateState::make(UpdateState::Kind::checking), text("checkingForUpdatesMenu"), false, false },
        { UpdateState::make(UpdateState::Kind::failed), text("checkForUpdatesMenu"), true, true },
        { UpdateState::available(QStringLiteral("2.1")), text("updateAvailableMenu").arg(QStringLiteral("2.1")), true,
            true },
        { UpdateState::downloading(QStringLiteral("2.1"), 0.999), text("updateDownloadingMenu").arg(99), false, false },
        { UpdateState::installing(QStringLiteral("2.1"), UpdateState::InstallPhase::unzipping),
            text("updateInstallingMenu"), false, false },
        { UpdateState::installFailed(QStringLiteral("2.1")), text("updateInstallFailedMenu"), true, true },
    };
    for (const Case& c : cases) {
        UpdateChecker::shared().setState(c.state);
        const StatusMenuItem item = UpdatePresenter::makeUpdateMenuItem();
        EXPECT_EQ(item.title, c.title);
        EXPECT_FALSE(item.title.isEmpty());
        EXPECT_EQ(item.enabled, c.enabled) << item.title.toStdString();
        EXPECT_EQ(bool(item.action), c.hasAction) << item.title.toStdString();
    }
    UpdateChecker::destroyShared();
}

} // namespace
