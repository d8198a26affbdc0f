/*
 * Reports damage through a fake settings store and checks that the user sees a single message box.
 * The store keeps the handler that watch() installs, and the test calls it directly in place of a
 * file going bad. Alerts are found among the application's top-level widgets, so the event loop
 * has to run between a report and the check on what it put on screen.
 */
#include "App/SettingsDamageAlert.h"

#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "support/TestSupport.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A database whose damage the test finds, as often as it likes.
class DamagedDefaults final : public UserDefaults {
public:
    std::optional<Value> object(const QString& key) const override { return values.object(key); }
    void set(const QString& key, const Value& value) override { values.set(key, value); }
    void remove(const QString& key) override { values.remove(key); }
    void setDamageHandler(std::function<void(const Damage&)> handler) override { tell = std::move(handler); }

    InMemoryUserDefaults values;
    // Empty until watch() installs a handler; calling an empty std::function throws, so the test
    // asserts it first.
    std::function<void(const Damage&)> tell;
};

// Only visible boxes count, so a closed one that still exists is left out. The pointers are not
// owned and hold only while the alert lives.
std::vector<QMessageBox*> shownAlerts()
{
    std::vector<QMessageBox*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* alert = qobject_cast<QMessageBox*>(widget); alert && alert->isVisible()) {
            shown.push_back(alert);
        }
    }
    return shown;
}

// A file that a sync tool breaks and mends fifteen times: one alert on
// screen, saying what was found last; once it is closed, the next damage
// opens a new one.
TEST(SettingsDamageAlert, OneAlertAtATimeShowsTheLatestDamage)
{
    DamagedDefaults defaults;
    auto context = std::make_unique<QObject>();
    SettingsDamageAlert::watch(defaults, context.get());
    ASSERT_TRUE(defaults.tell);

    UserDefaults::Damage last;
    for (int flip = 0; flip < 15; ++flip) {
        last = { QStringLiteral("/home/u/.config/vistel/defaults.json"),
            QStringLiteral("line %1, column 3: missing comma").arg(flip + 2), {}, {} };
        defaults.tell(last);
        QApplication::processEvents();
    }
    ASSERT_TRUE(TestSupport::waitUntil([] { return !shownAlerts().empty(); }));
    std::vector<QMessageBox*> alerts = shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->informativeText(), SettingsDamageAlert::body(last));

    const UserDefaults::Damage entry { last.path,
        QStringLiteral(R"("historyCacheLimit":{"Int":25} is not a whole number)"), {},
        QStringLiteral("historyCacheLimit") };
    defaults.tell(entry);
    // This watches the box found earlier: the new text must appear in it, not in a second box.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return alerts.front()->informativeText() == SettingsDamageAlert::body(entry); }));
    EXPECT_EQ(shownAlerts().size(), 1u);
    EXPECT_EQ(alerts.front()->text(), Localizer::string(QStringLiteral("settingsEntryUnreadableTitle")));
    EXPECT_TRUE(SettingsDamageAlert::body(entry).contains(QStringLiteral("\"historyCacheLimit\"")));

    alerts.front()->close();
    ASSERT_TRUE(TestSupport::waitUntil([] { return shownAlerts().empty(); }));
    defaults.tell(last);
    ASSERT_TRUE(TestSupport::waitUntil([] { return shownAlerts().size() == 1; }));

    // The alert goes with its context.
    context.reset();
    // Deferred deletions are posted events, so they are delivered here by hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shownAlerts().empty());
}

} // namespace
