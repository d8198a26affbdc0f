/*
 * Tests how the update checker compares versions, asks for the latest release and turns the answer
 * into a state. The plain tests call its static helpers; the fixture tests run a real checker
 * against a loopback server whose reply, clock and stored defaults the test controls. A fixture
 * test calls start(), sets a reply with answer(), and then runs a check and compares the returned
 * state, the remembered release and the stored keys. The checks finish asynchronously, so results
 * are waited for and not read at once.
 */
#include "Update/UpdateChecker.h"

#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/NotificationCenter.h"
#include "Update/UpdateLoopback.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Kind = UpdateState::Kind;

// Builds the body of a release answer. The html_url key is left out when no page is given, so that
// a missing page can be tested and not just an empty one.
QByteArray release(const QString& tag, const QJsonArray& assets = {}, const QString& page = QString())
{
    QJsonObject object { { QStringLiteral("tag_name"), tag }, { QStringLiteral("assets"), assets } };
    if (!page.isEmpty()) {
        object.insert(QStringLiteral("html_url"), page);
    }
    return QJsonDocument(object).toJson();
}

QJsonObject asset(const QString& name, const QString& url)
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("browser_download_url"), url } };
}

// Holds one checker and the world it sees. start() must come first, because it creates the server
// and the checker; answer() may then be called between checks to change what the server says.
// Reverse destruction order ends checker_ first and loopback_ next, while the defaults, clock,
// mutex and reply they use still exist.
class UpdateCheckerTest : public ::testing::Test {
protected:
    // The server answers every request with the current reply.
    void start(int replyDelayMs = 0)
    {
        loopback_ = std::make_unique<UpdateLoopback>(
            [this](const UploadTestServer::Request&) {
                // The handler copies the reply under the lock that answer() takes, so a request
                // sees either the old reply or the new one, not a mix.
                std::lock_guard lock(mutex_);
                return reply_;
            },
            replyDelayMs);
        // A failed ASSERT only leaves start(), so the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop before they use a checker that was not made.
        ASSERT_TRUE(loopback_->isValid()) << loopback_->error().toStdString();
        UpdateChecker::Configuration configuration;
        configuration.apiBase = loopback_->url(QStringLiteral("/api/"));
        configuration.webBase = QUrl(QStringLiteral("https://web.example"));
        configuration.repo = QStringLiteral("morvek/vistel");
        configuration.currentVersion = QStringLiteral("2.0.9");
        // The clock reads now_ at each call, so a test moves time by assigning now_, without
        // waiting.
        configuration.now = [this] { return now_; };
        checker_ = std::make_unique<UpdateChecker>(configuration, defaults_);
    }
    void answer(int status, const QByteArray& body)
    {
        std::lock_guard lock(mutex_);
        reply_ = { status, body, {} };
    }
    UpdateState checkAndWait(bool manual)
    {
        std::optional<UpdateState> result;
        checker_->check(manual, [&](const UpdateState& state) { result = state; });
        EXPECT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }, 60000));
        // The state given to the callback and the one the checker holds must agree. If no answer
        // came within 60 s, the result is empty, both expectations fail and a default state is
        // returned.
        EXPECT_EQ(result, checker_->state());
        return result.value_or(UpdateState());
    }

    InMemoryUserDefaults defaults_;
    QDateTime now_ = QDateTime(QDate(2026, 3, 7), QTime(9, 30));
    std::mutex mutex_;
    UploadTestServer::Reply reply_;
    std::unique_ptr<UpdateLoopback> loopback_;
    std::unique_ptr<UpdateChecker> checker_;
};

TEST(UpdateVersions, TagsNormaliseAndCompareByNumericParts)
{
    // White space at the ends, a leading "release-" and then one v of either case are removed.
    // Only one v goes, so "vv1" keeps its second, and "v" alone leaves an empty version.
    const std::pair<const char*, const char*> tags[] = {
        { " release-v1.4.2\n", "1.4.2" },
        { "release-2.0", "2.0" },
        { "V3.1", "3.1" },
        { "vv1", "v1" },
        { "v", "" },
    };
    for (const auto& [tag, version] : tags) {
        EXPECT_EQ(UpdateChecker::normalizeVersion(QLatin1String(tag)), QLatin1String(version)) << tag;
    }
    // A part counts by its leading digits, so "0-beta" gives 0. An empty part is dropped, while a
    // part without digits, or with a number too large for qint64, counts as 0.
    EXPECT_EQ(UpdateChecker::components(QStringLiteral("2.0-beta.3")), (QList<qint64> { 2, 0, 3 }));
    EXPECT_EQ(UpdateChecker::components(QStringLiteral("1..2")), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(UpdateChecker::components(QStringLiteral("1.x")), (QList<qint64> { 1, 0 }));
    EXPECT_EQ(UpdateChecker::components(QStringLiteral("1.99999999999999999999999")), (QList<qint64> { 1, 0 }));

    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // A missing part equals zero, so neither of 1.2 and 1.2.0 is newer, whichever comes first.
    // Comparing 1.10 with 1.9 in both orders rules out a comparison as text.
    const Case comparisons[] = {
        { "1.2", "1.2.0", false },
        { "1.2.0", "1.2", false },
        { "1.10", "1.9", true },
        { "2", "1.99.99", true },
        { "2.1", "2.0.9", true },
        { "2.0.9", "2.0.9", false },
        { "1.9", "1.10", false },
    };
    for (const Case& c : comparisons) {
        EXPECT_EQ(UpdateChecker::isVersion(QLatin1String(c.a), QLatin1String(c.b)), c.newer) << c.a << " vs " << c.b;
    }
    // The key has no leading zeros, and the time of day has no part in it: the last minute of a
    // day and the first of another each give their own date.
    EXPECT_EQ(UpdateChecker::dayKey(QDateTime(QDate(2026, 3, 7), QTime(23, 59))), QStringLiteral("2026-3-7"));
    EXPECT_EQ(UpdateChecker::dayKey(QDateTime(QDate(2026, 12, 16), QTime(0, 0))), QStringLiteral("2026-12-16"));
}

TEST(UpdateVersions, TheDigestIsTheFirstTokenAndACarriageReturnStaysInIt)
{
    // The token keeps its letter case. Spaces, tabs and line feeds end it, but a carriage return
    // does not, so a digest file with CR LF line ends yields 7 characters for "abc123" and cannot
    // match a real digest.
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        { "ABCDEF01  vistel-2.1.zip\n", QStringLiteral("ABCDEF01") },
        { "\n\n\tabc123\n", QStringLiteral("abc123") },
        { "abc123\r\n", QStringLiteral("abc123\r") },
        { " \t\n", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [body, token] : cases) {
        EXPECT_EQ(UpdateChecker::digestToken(body), token) << body.constData();
    }
}

TEST_F(UpdateCheckerTest, TheRequestAsksForTheLatestReleaseAndEveryAnswerIsRecorded)
{
    ASSERT_NO_FATAL_FAILURE(start());
    answer(500, "oops");
    EXPECT_EQ(checkAndWait(true).kind, Kind::failed);
    ASSERT_EQ(loopback_->server().requests().size(), 1);
    const auto request = loopback_->server().requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/repos/morvek/vistel/releases/latest");
    EXPECT_EQ(request.header("Accept"), "application/vnd.github+json");
    EXPECT_EQ(request.header("User-Agent"), "vistel/2.0.9");
    // The time of the check is stored although the server answered 500, so a failed check counts
    // as a check too.
    EXPECT_EQ(defaults_.dateForKey(QLatin1String(UpdateChecker::throttleKey)), now_);

    struct Case {
        int status;
        QByteArray body;
        Kind kind;
    };
    // Valid JSON is not enough: the top level must be an object, tag_name must be a string, and it
    // must not be empty once normalised, as "v" is. The 404 carries a newer tag to show that the
    // status overrules the body.
    const Case cases[] = {
        { 200, "not json", Kind::failed },
        { 200, "[1]", Kind::failed },
        { 200, R"({"tag_name": 2})", Kind::failed },
        { 200, release(QStringLiteral("v")), Kind::failed },
        { 404, release(QStringLiteral("v9")), Kind::failed },
        { 200, release(QStringLiteral("2.0.9")), Kind::upToDate },
        { 200, release(QStringLiteral("release-v2.1")), Kind::available },
    };
    for (const Case& c : cases) {
        // The clock moves on before each case, so a date left by the case before would not match
        // the expected one.
        now_ = now_.addSecs(60);
        answer(c.status, c.body);
        EXPECT_EQ(checkAndWait(true).kind, c.kind) << c.body.constData();
        EXPECT_EQ(defaults_.dateForKey(QLatin1String(UpdateChecker::throttleKey)), now_) << c.body.constData();
    }
    EXPECT_EQ(checker_->state(), UpdateState::available(QStringLiteral("2.1")));
}

TEST_F(UpdateCheckerTest, ANewerReleaseIsRememberedUntilANewerOneIsFound)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The archive is the .zip asset that has an address: vistel.zip comes earlier but its address
    // is empty, and the .sha256 name does not end in .zip. The upper-case .ZIP entry after it must
    // not replace the choice.
    const QJsonArray assets { asset(QStringLiteral("notes.txt"), QStringLiteral("https://dl.example/notes.txt")),
        asset(QStringLiteral("vistel.zip"), QStringLiteral("")),
        asset(QStringLiteral("vistel-2.1.zip.sha256"), QStringLiteral("https://dl.example/vistel-2.1.zip.sha256")),
        asset(QStringLiteral("vistel-2.1.zip"), QStringLiteral("https://dl.example/vistel-2.1.zip")),
        asset(QStringLiteral("vistel-2.1.ZIP"), QStringLiteral("https://dl.example/upper")) };
    answer(200, release(QStringLiteral("v2.1"), assets, QStringLiteral("https://web.example/r/2.1")));
    EXPECT_EQ(checkAndWait(true), UpdateState::available(QStringLiteral("2.1")));
    EXPECT_EQ(checker_->latestVersion(), QStringLiteral("2.1"));
    EXPECT_EQ(checker_->latestZipURL(), QUrl(QStringLiteral("https://dl.example/vistel-2.1.zip")));
    EXPECT_EQ(checker_->latestSHA256URL(), QUrl(QStringLiteral("https://dl.example/vistel-2.1.zip.sha256")));
    EXPECT_EQ(checker_->latestPageURL(), QUrl(QStringLiteral("https://web.example/r/2.1")));

    // Nothing newer: the remembered release stays.
    answer(200, release(QStringLiteral("2.0")));
    EXPECT_EQ(checkAndWait(true).kind, Kind::upToDate);
    EXPECT_EQ(checker_->latestVersion(), QStringLiteral("2.1"));

    // Without assets or page: no archive, the fallback page.
    answer(200, release(QStringLiteral("2.2")));
    EXPECT_EQ(checkAndWait(true), UpdateState::available(QStringLiteral("2.2")));
    // The addresses found for 2.1 must go when 2.2 takes its place, or the archive of one release
    // would be offered under the number of another.
    EXPECT_EQ(checker_->latestZipURL(), std::nullopt);
    EXPECT_EQ(checker_->latestSHA256URL(), std::nullopt);
    EXPECT_EQ(checker_->latestPageURL(), QUrl(QStringLiteral("https://web.example/morvek/vistel/releases/latest")));
}

TEST_F(UpdateCheckerTest, ASkippedVersionIsUpToDateOnlyForAutomaticChecks)
{
    ASSERT_NO_FATAL_FAILURE(start());
    answer(200, release(QStringLiteral("2.1")));
    EXPECT_EQ(checkAndWait(true).kind, Kind::available);
    // Skipping stores the version and changes the state at once, without a new check.
    checker_->skipLatestVersion();
    EXPECT_EQ(checker_->state().kind, Kind::upToDate);
    EXPECT_EQ(defaults_.stringForKey(QLatin1String(UpdateChecker::skippedVersionKey)), QStringLiteral("2.1"));

    // The same answer gives two results: an automatic check respects the stored skip, a manual one
    // shows the release anyway. The skip applies to 2.1 alone, so an automatic check still reports
    // 2.2.
    EXPECT_EQ(checkAndWait(false).kind, Kind::upToDate);
    EXPECT_EQ(checkAndWait(true), UpdateState::available(QStringLiteral("2.1")));
    answer(200, release(QStringLiteral("2.2")));
    EXPECT_EQ(checkAndWait(false), UpdateState::available(QStringLiteral("2.2")));
}

TEST_F(UpdateCheckerTest, OnlyAnHttpsReleasePageIsKept)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QUrl fallback(QStringLiteral("https://web.example/morvek/vistel/releases/latest"));
    // The kept page comes first, so the fallback in the next case also proves that a page from an
    // earlier check is not reused. The last address has the right scheme but no host.
    const std::pair<const char*, QUrl> pages[] = {
        { "https://web.example/r/2.1", QUrl(QStringLiteral("https://web.example/r/2.1")) },
        { "http://web.example/r/2.1", fallback },
        { "file:///etc/passwd", fallback },
        { "javascript:alert(1)", fallback },
        { "vistel://edit?file=/etc/passwd", fallback },
        { "https:///no-host", fallback },
    };
    for (const auto& [page, kept] : pages) {
        answer(200, release(QStringLiteral("2.1"), {}, QLatin1String(page)));
        EXPECT_EQ(checkAndWait(true), UpdateState::available(QStringLiteral("2.1"))) << page;
        EXPECT_EQ(checker_->latestPageURL(), kept) << page;
    }
}

TEST_F(UpdateCheckerTest, ABusyCheckerMakesNoSecondRequestAndEveryChangeIsAnnounced)
{
    // The reply is held back for 1.5 s so that the first check is still running when the second is
    // asked for.
    ASSERT_NO_FATAL_FAILURE(start(1500));
    answer(200, release(QStringLiteral("2.0")));
    std::vector<UpdateState> announced;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::updateStateDidChange, [&] { announced.push_back(checker_->state()); });
    std::optional<UpdateState> first;
    std::optional<UpdateState> second;
    checker_->check(true, [&](const UpdateState& state) { first = state; });
    checker_->check(true, [&](const UpdateState& state) { second = state; });
    // The second callback runs inside check() itself and gets the state "checking"; nothing is
    // waited for before this line.
    EXPECT_EQ(second, UpdateState::make(Kind::checking));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return first.has_value(); }, 60000));
    EXPECT_EQ(first->kind, Kind::upToDate);
    EXPECT_EQ(loopback_->server().requests().size(), 1);
    // The refused second check announces nothing, so exactly one change to "checking" and one to
    // the result are seen.
    EXPECT_EQ(
        announced, (std::vector<UpdateState> { UpdateState::make(Kind::checking), UpdateState::make(Kind::upToDate) }));
}

TEST_F(UpdateCheckerTest, OnlyTheDaysFirstShortcutScreenshotChecks)
{
    ASSERT_NO_FATAL_FAILURE(start());
    answer(200, release(QStringLiteral("2.0")));
    checker_->checkFromScreenshotShortcutIfDue();
    // A check that starts sets "checking" before the call returns. The later expectations of
    // upToDate right after a call rely on this to show that no check began.
    EXPECT_EQ(checker_->state().kind, Kind::checking);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return checker_->state().kind == Kind::upToDate; }, 60000));
    EXPECT_EQ(defaults_.stringForKey(QLatin1String(UpdateChecker::shortcutTriggerDayKey)), QStringLiteral("2026-3-7"));
    EXPECT_TRUE(checker_->hasCheckedToday());

    // Later the same day: counted, no request.
    now_ = now_.addSecs(3600);
    checker_->checkFromScreenshotShortcutIfDue();
    checker_->checkFromScreenshotShortcutIfDue();
    // One trigger at 9:30 and two at 10:30 make 3, although only the first sent a request.
    EXPECT_EQ(defaults_.integerForKey(QLatin1String(UpdateChecker::shortcutTriggerCountKey)), 3);
    EXPECT_EQ(checker_->state().kind, Kind::upToDate);

    // After midnight the count starts again and the first one checks.
    now_ = QDateTime(QDate(2026, 3, 8), QTime(0, 1));
    EXPECT_FALSE(checker_->hasCheckedToday());
    checker_->checkFromScreenshotShortcutIfDue();
    EXPECT_EQ(defaults_.integerForKey(QLatin1String(UpdateChecker::shortcutTriggerCountKey)), 1);
    EXPECT_EQ(checker_->state().kind, Kind::checking);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return checker_->state().kind == Kind::upToDate; }, 60000));
    EXPECT_EQ(loopback_->server().requests().size(), 2);

    // A day whose check already answered (a manual one) is not checked again.
    now_ = QDateTime(QDate(2026, 3, 9), QTime(8, 0));
    EXPECT_EQ(checkAndWait(true).kind, Kind::upToDate);
    checker_->checkFromScreenshotShortcutIfDue();
    EXPECT_EQ(checker_->state().kind, Kind::upToDate);
    // Two requests came from the first triggers of 7 and 8 March and the third from the manual
    // check; the trigger after it adds none.
    EXPECT_EQ(loopback_->server().requests().size(), 3);
}

TEST_F(UpdateCheckerTest, AServerThatNeverAnswersFailsAfterTheTimeOut)
{
    // The server waits 120 s, longer than checkAndWait(), which gives up after 60 s. The checker's
    // own time-out must therefore be shorter than 60 s for this test to pass.
    ASSERT_NO_FATAL_FAILURE(start(120000));
    answer(200, release(QStringLiteral("9.0")));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(checkAndWait(true).kind, Kind::failed);
    // The time-out timer may fire up to 5 % early.
    EXPECT_GE(elapsed.elapsed(), UpdateChecker::requestTimeoutMs * 95 / 100);
    // A check that timed out is recorded like one that was answered.
    EXPECT_EQ(defaults_.dateForKey(QLatin1String(UpdateChecker::throttleKey)), now_);
}

TEST_F(UpdateCheckerTest, TheFeedIsReadUpToItsCapAndFollowsHttpsRedirects)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QByteArray found = release(QStringLiteral("9.0"));
    const auto moved = loopback_->anotherServer([&](const UploadTestServer::Request&) {
        return UploadTestServer::Reply { 200, found, {} };
    });
    // The second server has the same address but another port, which is enough to make the
    // redirect leave the first server.
    const QByteArray elsewhere = "https://127.0.0.1:" + QByteArray::number(moved->port()) + "/feed";
    struct Case {
        const char* name;
        UploadTestServer::Reply reply;
        Kind expected;
    };
    // Each failing body starts with a complete release and goes on with spaces, which JSON allows,
    // so only the size can make it fail. In the last case the filler alone equals the cap, and the
    // release in front of it pushes the total over.
    const Case cases[] = {
        { "moved to another host", { 302, {}, { { "Location", elsewhere } } }, Kind::available },
        { "endless", { 200, found, {}, " ", -1 }, Kind::failed },
        { "announced past the cap", { 200, found, {}, " ", UpdateChecker::maxReleaseBytes }, Kind::failed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex_);
            // The reply is assigned directly because answer() sets only a status and a body, not
            // headers or filler.
            reply_ = c.reply;
        }
        EXPECT_EQ(checkAndWait(true).kind, c.expected);
    }
}

TEST_F(UpdateCheckerTest, AnAddressThatIsNotHttpsIsNeverAsked)
{
    InMemoryUserDefaults defaults;
    UpdateChecker::Configuration configuration;
    configuration.apiBase = QUrl(QStringLiteral("http://127.0.0.1:9"));
    configuration.repo = QStringLiteral("morvek/vistel");
    // This test builds its own checker, since start() gives the fixture's one the address of the
    // loopback server.
    UpdateChecker checker(configuration, defaults);
    std::optional<UpdateState> result;
    checker.check(true, [&](const UpdateState& state) { result = state; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->kind, Kind::failed);
    // The address is refused before a request is made, so no check time is stored, unlike after a
    // request that failed.
    EXPECT_FALSE(defaults.contains(QLatin1String(UpdateChecker::throttleKey)));
}

} // namespace
