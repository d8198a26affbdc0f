/*
 * Checks the About pane's version text, update row and crash report buttons against in-memory
 * fakes. Each fake is shared between test and pane through SettingsServices: the test sets its
 * state, clicks a button, then reads the pane's labels and what the fake recorded. FakeUpdates
 * announces a change through an observer, while FakeCrashLogs has no such signal, so the crash
 * test builds a new pane once a log exists.
 */
#include "Settings/AboutPane.h"
#include "Settings/UpdateStatusSource.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Expected texts come from the same localizer as the pane's, so the checks do not depend on the
// wording of one language.
QString text(const char* key)
{
    return Localizer::string(QLatin1String(key));
}

// An update source whose state changes only through change(). check() counts the call and answers
// before it returns, with the state as it stands.
class FakeUpdates final : public UpdateStatusSource {
public:
    UpdateState state() const override { return state_; }
    std::optional<QUrl> latestPageURL() const override { return QUrl(QStringLiteral("https://127.0.0.1/release")); }
    void check(std::function<void(const UpdateState&)> done) override
    {
        ++checks;
        done(state_);
    }
    // Keeps the version, so a test can tell this route from a plain check().
    void presentAvailableAfterRefresh(const QString& version) override { refreshedFor = version; }
    void setObserver(std::function<void()> observer) override { observer_ = std::move(observer); }

    void change(UpdateState state)
    {
        // The state is stored first because the observer takes no argument and has to ask state()
        // for the new value. An observer must already be set: calling an empty std::function
        // throws.
        state_ = state;
        observer_();
    }

    int checks = 0;
    QString refreshedFor;

private:
    UpdateState state_;
    std::function<void()> observer_;
};

// A crash log store with at most one entry. Deleting empties it, so the next latestCrashFile()
// finds nothing.
class FakeCrashLogs final : public CrashLogSource {
public:
    std::optional<Entry> latestCrashFile() const override { return entry; }
    // The tags are there on purpose: shown as rich text they would be missing from toPlainText().
    QString readableText(const QString&) const override { return QStringLiteral("<b>SIGSEGV</b> in main"); }
    void deleteAllLogs() override
    {
        ++deletions;
        entry.reset();
    }

    std::optional<Entry> entry;
    int deletions = 0;
};

} // namespace

TEST(AboutPaneTest, TheVersionIsShownOrAnEmDash)
{
    EXPECT_EQ(AboutPane::versionText(QString()), QStringLiteral("v\u2014"));
    EXPECT_EQ(AboutPane::versionText(QStringLiteral("1.4.2")), QStringLiteral("v1.4.2"));
    TestSupport::SettingsTestServices fakes;
    AboutPane pane(fakes.services());
    EXPECT_EQ(pane.versionLabel()->text(), QStringLiteral("v\u2014"));
    EXPECT_EQ(pane.updateStatusLabel()->text(), QStringLiteral("v\u2014")) << "idle shows the version";
    EXPECT_FALSE(pane.updateButton()->isEnabled()) << "no release checker in this build";
}

TEST(AboutPaneTest, TheUpdateRowFollowsTheCheckersState)
{
    TestSupport::SettingsTestServices fakes;
    auto updates = std::make_shared<FakeUpdates>();
    SettingsServices services = fakes.services();
    services.updates = updates;
    AboutPane pane(services);
    EXPECT_TRUE(pane.updateButton()->isEnabled());
    pane.updateButton()->click();
    EXPECT_EQ(updates->checks, 1);

    // 0.999 is 99.9 percent, and the label is expected to say 99: the figure is cut off, not
    // rounded up to 100 while the download still runs.
    UpdateState downloading { UpdateState::Kind::downloading, QStringLiteral("2.0"), 0.999 };
    updates->change(downloading);
    EXPECT_EQ(pane.updateStatusLabel()->text(), text("updateDownloadingStatus").arg(99));
    EXPECT_EQ(pane.updateButton()->text(), text("updateInstallNowButton"));
    EXPECT_FALSE(pane.updateButton()->isEnabled());

    // With a version available, the same button leads to presentAvailableAfterRefresh() instead of
    // check(), so the count stays at the 1 from the first click.
    updates->change({ UpdateState::Kind::available, QStringLiteral("2.0") });
    pane.updateButton()->click();
    EXPECT_EQ(updates->refreshedFor, QStringLiteral("2.0"));
    EXPECT_EQ(updates->checks, 1);

    updates->change({ UpdateState::Kind::installFailed, QStringLiteral("2.0") });
    EXPECT_EQ(pane.updateButton()->text(), text("updateDownloadButton"));
    // After a failed install the click opens latestPageURL() instead. The size is asserted before
    // front(), which needs a non-empty list.
    pane.updateButton()->click();
    ASSERT_EQ(fakes.openedUrls.size(), 1u);
    EXPECT_EQ(fakes.openedUrls.front().path(), QStringLiteral("/release"));
    EXPECT_EQ(updates->checks, 1) << "the release page opens without a new check";
}

TEST(AboutPaneTest, TheCrashReportButtonsFollowWhatExists)
{
    TestSupport::SettingsTestServices fakes;
    auto crashes = std::make_shared<FakeCrashLogs>();
    SettingsServices services = fakes.services();
    services.crashLogs = crashes;
    {
        // This pane lives only in the inner block, so it is gone before the entry is added.
        AboutPane pane(services);
        EXPECT_EQ(pane.errorLogStatusLabel()->text(), text("aboutErrorLogNoCrash"));
        for (QPushButton* button : { pane.copyButton(), pane.revealButton(), pane.clearButton() }) {
            EXPECT_FALSE(button->isEnabled());
        }
        EXPECT_TRUE(pane.refreshButton()->isEnabled());
        // An open card without a log shows a placeholder, and that text must not make the copy
        // button available.
        pane.toggleErrorLog();
        EXPECT_EQ(pane.errorLogText()->toPlainText(), text("aboutErrorLogEmptyBody"));
        EXPECT_FALSE(pane.copyButton()->isEnabled());
    }

    // The file need not exist, since the fake's readableText() ignores the path.
    crashes->entry = CrashLogSource::Entry { QStringLiteral("/tmp/crash.txt"), QDateTime::currentDateTime() };
    AboutPane pane(services);
    EXPECT_TRUE(pane.clearButton()->isEnabled());
    EXPECT_FALSE(pane.copyButton()->isEnabled()) << "not read before the card opens";
    pane.toggleErrorLog();
    EXPECT_TRUE(pane.copyButton()->isEnabled());
    EXPECT_EQ(pane.errorLogText()->toPlainText(), QStringLiteral("<b>SIGSEGV</b> in main")) << "shown as plain text";
    pane.copyButton()->click();
    EXPECT_FALSE(pane.copyButton()->isEnabled()) << "no second copy until the title returns";
    EXPECT_EQ(pane.copyButton()->text(), text("aboutErrorLogCopied"));
    // Clearing empties the fake's entry, and the open card has to return to the same texts and
    // disabled button as a pane that found no crash.
    pane.clearButton()->click();
    EXPECT_EQ(crashes->deletions, 1);
    EXPECT_EQ(pane.errorLogText()->toPlainText(), text("aboutErrorLogEmptyBody"));
    EXPECT_EQ(pane.errorLogStatusLabel()->text(), text("aboutErrorLogNoCrash"));
    EXPECT_FALSE(pane.clearButton()->isEnabled());
}
