/*
 * Checks what the update presenter shows for the state held by the shared UpdateChecker: the menu
 * item's title and flags, and the install-failed alert with its release page button. Each test
 * makes the shared checker from its own configuration, brings it to a state, asks the presenter
 * for its output and destroys the checker at the end. Alerts are answered by a polling timer that
 * has to be armed before the alert is presented.
 */
#include "Update/UpdatePresenter.h"

#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Update/UpdateChecker.h"
#include "Update/UpdateLoopback.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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
    // The download case pins the rounding: a fraction of 0.999 has to read 99, so the percentage
    // is cut down and does not reach 100 early. The states where work is under way are disabled
    // and carry no action.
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
        // Comparing with the localized text is not enough, since two empty strings would be equal
        // too.
        EXPECT_FALSE(item.title.isEmpty());
        EXPECT_EQ(item.enabled, c.enabled) << item.title.toStdString();
        EXPECT_EQ(bool(item.action), c.hasAction) << item.title.toStdString();
    }
    UpdateChecker::destroyShared();
}

// Acts on the first modal alert that comes up.
void whenTheAlertShows(const std::function<void(QMessageBox&)>& act)
{
    // The timer fires from whichever event loop is running, including the one a modal alert runs,
    // so the caller need not get control back first.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Deletion is deferred until control returns to the event loop, so the captured act
            // stays valid while it runs. Stopping first keeps a second tick from acting again if
            // act itself runs events.
            poll->deleteLater();
            poll->stop();
            act(*alert);
        }
    });
    poll->start(10);
}

// The install-failed alert comes up on its own, so Return (typed for some
// other window) leaves the browser closed; only the button opens the page.
TEST(UpdatePresenter, TheReleasePageOpensOnlyFromItsButton)
{
    UpdateLoopback loopback([](const UploadTestServer::Request&) {
        const QJsonObject release { { "tag_name", "v2.1" }, { "html_url", "https://web.example/2.1" } };
        return UploadTestServer::Reply { 200, QJsonDocument(release).toJson(), {} };
    });
    ASSERT_TRUE(loopback.isValid()) << loopback.error().toStdString();
    QList<QUrl> opened;
    UpdateChecker::Configuration configuration;
    configuration.apiBase = loopback.url();
    configuration.repo = QStringLiteral("morvek/vistel");
    configuration.currentVersion = QStringLiteral("2.0");
    // Opened links are recorded here instead of reaching a browser.
    configuration.openUrl = [&](const QUrl& url) { opened.append(url); };
    UpdateChecker::makeShared(configuration);
    std::optional<UpdateState> found;
    UpdateChecker::shared().check(true, [&](const UpdateState& state) { found = state; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return found.has_value(); }, 60000));
    // The tag "v2.1" is reported as version "2.1", which is newer than the configured 2.0.
    ASSERT_EQ(found, UpdateState::available(QStringLiteral("2.1")));

    whenTheAlertShows([](QMessageBox& alert) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&alert, &press);
    });
    UpdatePresenter::presentInstallFailedAlert();
    EXPECT_TRUE(opened.isEmpty());

    const QString openPage = Localizer::string(QStringLiteral("updateOpenPageButton"));
    whenTheAlertShows([openPage](QMessageBox& alert) {
        // The button is found by its localized label; if none matches, nothing is clicked and the
        // alert stays up.
        for (QAbstractButton* button : alert.buttons()) {
            if (button->text() == openPage) {
                button->click();
            }
        }
    });
    UpdatePresenter::presentInstallFailedAlert();
    EXPECT_EQ(opened, QList<QUrl> { QUrl(QStringLiteral("https://web.example/2.1")) });
    UpdateChecker::destroyShared();
}

} // namespace
