/*
 * Tests the whole way from a found release to a replaced install: download, digest check,
 * unpacking, the swap by a helper process and the start of the new program. The fixture builds an
 * old install and a zipped new release, serves the release from a loopback server and lets a
 * checker find it; install() then drives the download until it asks to terminate or fails. A sleep
 * process plays the running program, so a test decides when the helper may go on. The plain tests
 * at the end cover the folder, location and progress rules that this path relies on.
 */
#include "Update/UpdateChecker.h"

#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/InstallLocation.h"
#include "Platform/InstallSwap.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Update/InstallLayout.h"
#include "Update/ReadOnlyFolder.h"
#include "support/update/ReleaseArchive.h"
#include "Update/SwapHelper.h"
#include "Update/UpdateInstaller.h"
#include "Update/UpdateLoopback.h"
#include "Update/WholePercentProgress.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Kind = UpdateState::Kind;
using ReleaseArchive::readFile;

// A test install in a user prefix, a release of it on a loopback server, and
// a checker that found that release.
class UpdateInstallTest : public ::testing::Test {
public:
    // Makes the old install, the work folder, the archive of release 2.1 and its digest. One test
    // calls this again by hand for each of its cases, so everything a case may spoil has to be set
    // here or reset by that test.
    void SetUp() override
    {
        // The made programs write their label to this file when they start, which is how a test
        // sees that the new one ran.
        marker_ = root_.filePath(QStringLiteral("started"));
        prefix_ = root_.filePath(QStringLiteral("prefix"));
        ASSERT_TRUE(ReleaseArchive::makeInstall(prefix_, "old", marker_));
        const auto work = PrivateRuntimeFolder::pathIn(root_.path());
        ASSERT_TRUE(work);
        work_ = *work;

        const QString staging = root_.filePath(QStringLiteral("staging"));
        ASSERT_TRUE(ReleaseArchive::makeInstall(staging + QStringLiteral("/vistel-2.1"), "new", marker_));
        // Incompressible bytes, so that the download arrives in many pieces.
        QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
        // The index is 64 bits wide, so the product, below 10^16 for 3145728 bytes, does not
        // overflow. Bits 13 to 20 of it become the byte: for i = 1, 2654435761 >> 13 is 324027,
        // whose low byte is 187.
        for (qsizetype i = 0; i < noise.size(); ++i) {
            noise[i] = char((i * 2654435761u) >> 13);
        }
        ASSERT_TRUE(ReleaseArchive::writeFile(staging + QStringLiteral("/vistel-2.1/share/doc/README"), noise));
        archive_ = ReleaseArchive::zipFolder(staging, QStringLiteral("vistel-2.1"));
        ASSERT_FALSE(archive_.isEmpty());
        // The line has a hex digest, two spaces and the file name. Its hex is in upper case, so a
        // successful install also shows that letter case does not matter in the comparison.
        digest_
            = QCryptographicHash::hash(archive_, QCryptographicHash::Sha256).toHex().toUpper() + "  vistel-2.1.zip\n";
    }

    void TearDown() override
    {
        // Some tests call this themselves before the framework does, so a process that has already
        // ended must be left alone. Waiting after the kill lets the same QProcess be started
        // again.
        if (oldProgram_.state() != QProcess::NotRunning) {
            oldProgram_.kill();
            oldProgram_.waitForFinished();
        }
    }

    // Serves the release, digest and archive; `assets` picks which exist.
    void serve(bool withZip = true, bool withDigest = true)
    {
        // The old loopback gives back the trust it added before a new one adds its own.
        loopback_.reset();
        loopback_ = std::make_unique<UpdateLoopback>([this, withZip, withDigest](
                                                         const UploadTestServer::Request& request) {
            // The handler reads the digest, the archive and the spoiling function under this lock;
            // a test that changes something the handler uses while the server runs has to take it
            // too.
            std::lock_guard lock(mutex_);
            if (spoilReply_) {
                // The spoiling function is asked first for every target, the release feed
                // included. An empty optional lets the normal answer through.
                if (auto spoiled = spoilReply_(request.target)) {
                    return *spoiled;
                }
            }
            if (request.target.endsWith("/releases/latest")) {
                QJsonArray assets;
                if (withZip) {
                    // The address is put together when the request arrives, because base_ is known
                    // only after the server has started.
                    assets.append(QJsonObject {
                        { "name", "vistel-2.1.zip" }, { "browser_download_url", base_ + "/dl/vistel-2.1.zip" } });
                }
                if (withDigest) {
                    assets.append(QJsonObject { { "name", "vistel-2.1.zip.sha256" },
                        { "browser_download_url", base_ + "/dl/vistel-2.1.zip.sha256" } });
                }
                const QJsonObject release { { "tag_name", "v2.1" }, { "html_url", "https://web.example/2.1" },
                    { "assets", assets } };
                return UploadTestServer::Reply { 200, QJsonDocument(release).toJson(), {} };
            }
            if (request.target.endsWith(".sha256")) {
                return UploadTestServer::Reply { 200, digest_, {} };
            }
            if (request.target.endsWith(".zip")) {
                return UploadTestServer::Reply { zipStatus_, zipStatus_ == 200 ? archive_ : QByteArray("missing"), {} };
            }
            return UploadTestServer::Reply { 404, {}, {} };
        });
        ASSERT_TRUE(loopback_->isValid()) << loopback_->error().toStdString();
        // This must be set before the check at the end of serve(), whose answer contains the
        // download addresses.
        base_ = loopback_->url().toString();

        // This process stands in for the running program. The swap helper gets its id and replaces
        // nothing until it has ended.
        oldProgram_.start(QStringLiteral("sleep"), { QStringLiteral("300") });
        ASSERT_TRUE(oldProgram_.waitForStarted());
        UpdateInstaller::Environment environment;
        environment.workRoot = work_;
        environment.prefix = prefix_;
        // The value is worked out now and then stays fixed, so a test that wants the install to be
        // refused here must change the prefix before it calls serve().
        environment.canSelfUpdate = InstallLocation { prefix_ }.canSelfUpdate();
        environment.processId = oldProgram_.processId();
        environment.maxArchiveBytes = maxArchiveBytes_;
        // The real helper is started as a separate process, with the arguments the installer
        // passes on.
        environment.spawnSwapHelper
            = [](const QString& newRoot, const QString& prefix, qint64 pid, const QStringList& files, int probes) {
                  return SwapHelper::spawn({ newRoot, prefix, pid, files, probes });
              };

        UpdateChecker::Configuration configuration;
        configuration.apiBase = loopback_->url();
        configuration.webBase = QUrl(QStringLiteral("https://web.example"));
        configuration.repo = QStringLiteral("morvek/vistel");
        configuration.currentVersion = QStringLiteral("2.0");
        configuration.installer = std::make_shared<UpdateInstaller>(environment);
        // Opening a page and ending the program are only recorded. The test process goes on, and a
        // test kills oldProgram_ itself when the program is supposed to end.
        configuration.openUrl = [this](const QUrl& url) { opened_.append(url); };
        configuration.terminate = [this] { ++terminated_; };
        checker_ = std::make_unique<UpdateChecker>(configuration, defaults_);
        std::optional<UpdateState> found;
        // downloadAndInstall() works on a release that a check has found, so serve() ends with the
        // checker in the state "available 2.1".
        checker_->check(true, [&](const UpdateState& state) { found = state; });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return found.has_value(); }, 60000));
        ASSERT_EQ(found, UpdateState::available(QStringLiteral("2.1")));
    }

    // Runs the download and install until it ends the program or fails.
    std::vector<UpdateState> install()
    {
        std::vector<UpdateState> states;
        // The observer is added before the download starts, so that the first state, downloading
        // at 0, is caught.
        const auto token = NotificationCenter::defaultCenter().addObserver(
            NotificationNames::updateStateDidChange, [&] { states.push_back(checker_->state()); });
        checker_->downloadAndInstall([this] { ++failures_; });
        // Both counters must be 0 on entry, or this wait ends before the new attempt has done
        // anything.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return terminated_ > 0 || failures_ > 0; }, 120000));
        return states;
    }

    static UploadTestServer::Reply redirect(const QByteArray& location)
    {
        return UploadTestServer::Reply { 302, {}, { { "Location", location } } };
    }
    // Answers every archive request with the reply.
    void spoilArchive(const UploadTestServer::Reply& reply)
    {
        // The reply is copied into the function, so callers may pass a temporary. The digest's
        // address ends in .sha256 and is therefore still answered normally.
        spoilReply_ = [reply](const QByteArray& target) -> std::optional<UploadTestServer::Reply> {
            if (!target.endsWith(".zip")) {
                return std::nullopt;
            }
            return reply;
        };
    }

    QStringList updaterEntries() const
    {
        // The name filter leaves out "." and "..", and the Hidden and System flags make sure that
        // unusual leftovers, such as broken links, are listed too.
        return QDir(work_).entryList(
            { QStringLiteral("vistel-update-*") }, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    // Declared first and so destroyed last: the folders outlive the checker, the server and the
    // process that use them.
    QTemporaryDir root_;
    QString marker_;
    QString prefix_;
    QString work_;
    QByteArray archive_;
    QByteArray digest_;
    int zipStatus_ = 200;
    // serve() copies this into the installer's environment, so a test has to change it before that
    // call.
    qint64 maxArchiveBytes_ = 512LL * 1024 * 1024;
    // Replaces the answer for the targets it returns one for.
    std::function<std::optional<UploadTestServer::Reply>(const QByteArray& target)> spoilReply_;
    std::mutex mutex_;
    QString base_;
    std::unique_ptr<UpdateLoopback> loopback_;
    QProcess oldProgram_;
    InMemoryUserDefaults defaults_;
    std::unique_ptr<UpdateChecker> checker_;
    QList<QUrl> opened_;
    // Counts the requests to end the program; together with failures_ it tells install() that the
    // attempt is over.
    int terminated_ = 0;
    int failures_ = 0;
};

TEST_F(UpdateInstallTest, AReleaseReplacesTheUserInstallAfterTheProgramEndsAndStartsTheNewOne)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    // A leftover of an earlier attempt goes when the download starts.
    ASSERT_TRUE(ReleaseArchive::writeFile(work_ + QStringLiteral("/vistel-update-OLD.zip"), "stale"));
    const std::vector<UpdateState> states = install();
    ASSERT_EQ(terminated_, 1);
    EXPECT_EQ(failures_, 0);

    // downloading 0 … in whole-percent steps, then the three phases in order.
    ASSERT_GE(states.size(), 4U);
    EXPECT_EQ(states.front(), UpdateState::downloading(QStringLiteral("2.1"), 0));
    // The limit is the first state plus the 101 whole percents from 0 to 100. The archive holds 3
    // MiB that do not compress, so more than one step is expected.
    const auto downloads
        = std::count_if(states.begin(), states.end(), [](const UpdateState& s) { return s.kind == Kind::downloading; });
    // The first state, then at most one per whole percent.
    EXPECT_LE(downloads, 1 + 101);
    EXPECT_GE(downloads, 2) << "the download reported its progress";
    double last = 0;
    for (const UpdateState& state : states) {
        if (state.kind == Kind::downloading) {
            EXPECT_GE(state.fraction, last);
            last = state.fraction;
        }
    }
    // The size was asserted to be at least 4, so stepping back 3 from the end stays inside the
    // vector.
    const std::vector<UpdateState> tail(states.end() - 3, states.end());
    EXPECT_EQ(tail,
        (std::vector<UpdateState> {
            UpdateState::installing(QStringLiteral("2.1"), UpdateState::InstallPhase::verifying),
            UpdateState::installing(QStringLiteral("2.1"), UpdateState::InstallPhase::unzipping),
            UpdateState::installing(QStringLiteral("2.1"), UpdateState::InstallPhase::installing) }));
    EXPECT_FALSE(updaterEntries().contains(QStringLiteral("vistel-update-OLD.zip")));

    // Nothing is replaced while the old program runs.
    EXPECT_TRUE(readFile(prefix_ + QStringLiteral("/bin/vistel")).contains("old"));
    EXPECT_FALSE(QFile::exists(marker_));
    // The end of this process is what the helper waits for; the swap can begin only now.
    oldProgram_.kill();
    oldProgram_.waitForFinished();

    // The marker exists as soon as the shell opens it: wait for the line.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return readFile(marker_).endsWith('\n'); }, 60000));
    // The old install has the same marker path but would write "old", so this line proves which
    // program was started.
    EXPECT_EQ(readFile(marker_), "new\n");
    EXPECT_TRUE(readFile(prefix_ + QStringLiteral("/bin/vistel")).contains("new"));
    EXPECT_TRUE(readFile(prefix_ + QStringLiteral("/bin/vistel-share")).contains("new"));
    EXPECT_TRUE(readFile(prefix_ + QStringLiteral("/share/applications/vistel.desktop")).contains("vistel new"));
    EXPECT_FALSE(QFile::exists(prefix_ + QStringLiteral("/share/doc/README"))) << "only the layout is copied";
    // The helper may still be clearing its work folder when the new program already runs, hence a
    // second wait.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return updaterEntries().isEmpty(); }, 30000))
        << updaterEntries().join(' ').toStdString();
    // No journal, staged copy or backup is left beside the programs.
    const auto entries = [](const QString& folder) {
        // Hidden and System are included so that dot files and broken links left by the swap would
        // show up as well.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    EXPECT_EQ(entries(prefix_ + QStringLiteral("/bin")),
        (QStringList { QStringLiteral("vistel"), QStringLiteral("vistel-share") }));
    EXPECT_EQ(
        entries(prefix_ + QStringLiteral("/share/applications")), QStringList { QStringLiteral("vistel.desktop") });
}

TEST_F(UpdateInstallTest, AnArchiveAndDigestMovedToAnotherHostAreFollowedAndInstalled)
{
    std::unique_ptr<UploadTestServer> downloads;
    QByteArray downloadsBase;
    // downloadsBase is captured by reference and is still empty while serve() runs. That does no
    // harm, because serve() only asks for the release, and this function passes on targets outside
    // /dl/.
    spoilReply_ = [&](const QByteArray& target) -> std::optional<UploadTestServer::Reply> {
        if (!target.startsWith("/dl/")) {
            return std::nullopt;
        }
        // mid(3) cuts "/dl", so "/dl/vistel-2.1.zip" becomes "/files/vistel-2.1.zip" on the other
        // server.
        return redirect(downloadsBase + "/files" + target.mid(3));
    };
    ASSERT_NO_FATAL_FAILURE(serve());
    // The second server is made by loopback_, so it can exist only after serve().
    downloads = loopback_->anotherServer([this](const UploadTestServer::Request& request) {
        std::lock_guard lock(mutex_);
        return UploadTestServer::Reply { 200, request.target.endsWith(".sha256") ? digest_ : archive_, {} };
    });
    {
        // The handler reads this string under the same lock, and its server is already running.
        std::lock_guard lock(mutex_);
        downloadsBase = "https://127.0.0.1:" + QByteArray::number(downloads->port());
    }
    install();
    EXPECT_EQ(failures_, 0);
    EXPECT_EQ(terminated_, 1);
    QList<QByteArray> fetched;
    for (const auto& request : downloads->requests()) {
        fetched.append(request.target);
    }
    // The order matters too: the digest is fetched before the archive.
    EXPECT_EQ(fetched, (QList<QByteArray> { "/files/vistel-2.1.zip.sha256", "/files/vistel-2.1.zip" }));
    // Let the swap finish before the test's folders go.
    oldProgram_.kill();
    oldProgram_.waitForFinished();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return readFile(marker_).endsWith('\n'); }, 60000));
    EXPECT_EQ(readFile(marker_), "new\n");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return updaterEntries().isEmpty(); }, 30000));
}

TEST_F(UpdateInstallTest, DigestsAndDownloadFailuresEndInInstallFailedWithNothingLeft)
{
    struct Case {
        const char* name;
        std::function<void(UpdateInstallTest&)> spoil;
    };
    // Each function changes the fixture after a fresh SetUp() and before serve(), so a case
    // differs from a good release in one point only.
    const Case cases[] = {
        { "digest with a carriage return",
            [](UpdateInstallTest& t) {
                // The hex is the correct digest. It fails because the carriage return stays in the
                // token that is compared.
                t.digest_ = QCryptographicHash::hash(t.archive_, QCryptographicHash::Sha256).toHex() + "\r\n";
            } },
        { "wrong digest", [](UpdateInstallTest& t) { t.digest_ = QByteArray(64, 'a'); } },
        { "empty digest", [](UpdateInstallTest& t) { t.digest_ = " \n"; } },
        { "archive 404", [](UpdateInstallTest& t) { t.zipStatus_ = 404; } },
        { "archive redirected to http",
            [](UpdateInstallTest& t) { t.spoilArchive(redirect("http://127.0.0.1:9/a.zip")); } },
        { "archive redirected in a loop",
            [](UpdateInstallTest& t) { t.spoilArchive(redirect("/dl/vistel-2.1.zip")); } },
        { "archive announced as 2 GB",
            [](UpdateInstallTest& t) {
                // 2147483648 bytes are four times the limit of 512 MiB. The body never ends, so
                // the case does not fail through a short download.
                t.spoilArchive(UploadTestServer::Reply { 200, {}, { { "Content-Length", "2147483648" } }, "PK", -1 });
            } },
        { "archive without end",
            [](UpdateInstallTest& t) {
                // The limit is lowered to 8 MiB so that the endless body reaches it soon; no
                // length is announced that could be refused up front.
                t.maxArchiveBytes_ = 8 << 20;
                t.spoilArchive(UploadTestServer::Reply { 200, {}, {}, "PK", -1 });
            } },
        { "digest without end",
            [](UpdateInstallTest& t) {
                t.spoilReply_ = [](const QByteArray& target) -> std::optional<UploadTestServer::Reply> {
                    if (!target.endsWith(".sha256")) {
                        return std::nullopt;
                    }
                    // The first 64 characters look like a digest, but the spaces after them never
                    // stop, so reading must end at a cap.
                    return UploadTestServer::Reply { 200, QByteArray(64, 'a'), {}, " ", -1 };
                };
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp() once; this call builds the install, the archive
        // and the digest anew for each case.
        SetUp();
        // SetUp() does not touch these three, so they are put back before the case spoils one of
        // them.
        zipStatus_ = 200;
        maxArchiveBytes_ = 512LL * 1024 * 1024;
        spoilReply_ = {};
        c.spoil(*this);
        // install() waits for either counter to leave 0, so the count of the case before has to be
        // cleared.
        terminated_ = failures_ = 0;
        ASSERT_NO_FATAL_FAILURE(serve());
        install();
        // Each failure is reported exactly once, the program is not asked to end, and the work
        // folder and the old install are as they were.
        EXPECT_EQ(failures_, 1);
        EXPECT_EQ(terminated_, 0);
        EXPECT_EQ(checker_->state(), UpdateState::installFailed(QStringLiteral("2.1")));
        EXPECT_TRUE(updaterEntries().isEmpty()) << updaterEntries().join(' ').toStdString();
        EXPECT_TRUE(readFile(prefix_ + QStringLiteral("/bin/vistel")).contains("old"));
        // From installFailed nothing installs until a check finds the release again.
        checker_->downloadAndInstall([this] { ++failures_; });
        EXPECT_EQ(checker_->state().kind, Kind::installFailed);
        // Ends the sleep process, so that serve() can start it again for the next case.
        TearDown();
    }
}

TEST_F(UpdateInstallTest, WithoutArchiveOrDigestTheReleasePageOpens)
{
    for (const bool withZip : { false, true }) {
        opened_.clear();
        // The two flags are opposite: the first round offers only the digest, the second only the
        // archive. Either one alone is not enough to install.
        ASSERT_NO_FATAL_FAILURE(serve(withZip, !withZip));
        checker_->downloadAndInstall([this] { ++failures_; });
        // The page opens during the call, so nothing is waited for, and the release stays
        // available without counting as a failure.
        EXPECT_EQ(opened_, QList<QUrl> { QUrl(QStringLiteral("https://web.example/2.1")) });
        EXPECT_EQ(checker_->state(), UpdateState::available(QStringLiteral("2.1")));
        EXPECT_EQ(failures_, 0);
        TearDown();
    }
}

TEST_F(UpdateInstallTest, AnInstallThatMayNotBeReplacedOpensTheReleasePage)
{
    // No desktop entry: a build tree, not an install.
    ASSERT_TRUE(QFile::remove(prefix_ + QStringLiteral("/share/applications/vistel.desktop")));
    // This follows the removal because serve() decides whether the install may replace itself.
    ASSERT_NO_FATAL_FAILURE(serve());
    checker_->downloadAndInstall([this] { ++failures_; });
    EXPECT_EQ(opened_.size(), 1);
    EXPECT_EQ(checker_->state().kind, Kind::available);
    // The one request is the check in serve(), so neither the digest nor the archive was asked
    // for.
    EXPECT_TRUE(loopback_->server().requests().size() == 1) << "nothing downloaded";
}

TEST_F(UpdateInstallTest, AReadOnlyFolderOutsideBinRefusesBeforeAnythingIsTouched)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    const QString entries = prefix_ + QStringLiteral("/share/applications");
    // The folder becomes read-only only after serve() has found the install replaceable, so the
    // refusal comes from the install step and not from the earlier choice to open the page.
    ReadOnlyFolder readOnly(entries);
    if (!readOnly.ok()) {
        GTEST_SKIP() << "cannot make a folder read-only here";
    }
    install();
    EXPECT_EQ(failures_, 1);
    EXPECT_EQ(terminated_, 0) << "the swap helper was started";
    EXPECT_EQ(checker_->state(), UpdateState::installFailed(QStringLiteral("2.1")));
    EXPECT_TRUE(updaterEntries().isEmpty()) << updaterEntries().join(' ').toStdString();
    EXPECT_TRUE(readFile(prefix_ + QStringLiteral("/bin/vistel")).contains("old"));
    EXPECT_TRUE(readFile(entries + QStringLiteral("/vistel.desktop")).contains("vistel old"));
    // No staged copy may be left in bin, even though that folder is writable.
    EXPECT_EQ(QDir(prefix_ + QStringLiteral("/bin")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("vistel"), QStringLiteral("vistel-share") }));
}

// A swap whose journal the start-up could not resolve: the helper would find
// it too and only restart the program. Install Now says it failed instead,
// before anything is downloaded.
TEST_F(UpdateInstallTest, AnUnfinishedSwapIsToldAtInstallNowAndNothingIsDownloaded)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    const QString journal = prefix_ + QStringLiteral("/bin/") + QLatin1String(InstallSwap::journalName);
    // The journal is written after the check in serve(), so it is first met when the install is
    // asked for.
    ASSERT_TRUE(ReleaseArchive::writeFile(journal, "vistel-update-journal 2\nphase swap\n"));
    install();
    EXPECT_EQ(failures_, 1);
    EXPECT_EQ(terminated_, 0);
    EXPECT_EQ(checker_->state(), UpdateState::installFailed(QStringLiteral("2.1")));
    // That one request is the check in serve(); the digest was not fetched either.
    EXPECT_EQ(loopback_->server().requests().size(), 1) << "only the release was asked for";
    EXPECT_TRUE(readFile(prefix_ + QStringLiteral("/bin/vistel")).contains("old"));
}

// What an update cut short left (an archive, a release unpacked in whole or
// in part, the work folder of a helper killed mid-swap) goes at the next
// start; the work folder of a helper still waiting for the program stays.
TEST_F(UpdateInstallTest, TheNextStartRemovesWhatAnInterruptedUpdateLeftButNotAWaitingHelpersFolder)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    // The folder has the updater's name pattern, so only the lock held by the helper can tell it
    // from a leftover.
    const QString waiting = work_ + QStringLiteral("/vistel-update-WAITING");
    ASSERT_TRUE(ReleaseArchive::makeInstall(waiting + QStringLiteral("/vistel-2.1"), "new", marker_));
    QProcess helper;
    // The helper is run as a child of the test and not through spawn(), so that its exit code can
    // be read. The arguments are the new root, the prefix, the process to wait for, the files and
    // the number of probes.
    helper.start(QStringLiteral("/bin/bash"),
        SwapHelper::arguments({ waiting + QStringLiteral("/vistel-2.1"), prefix_, oldProgram_.processId(),
            InstallLayout::filesIn(waiting + QStringLiteral("/vistel-2.1")), 5 }));
    ASSERT_TRUE(helper.waitForStarted());
    // The helper holds its folder from its first steps on.
    const auto held = [&] {
        QProcess probe;
        // With -n, flock does not wait: it exits with an error while another process holds the
        // lock, and runs "true" and exits with 0 when the folder is free.
        probe.start(QStringLiteral("flock"), { QStringLiteral("-n"), waiting, QStringLiteral("true") });
        return probe.waitForFinished(10000) && probe.exitCode() != 0;
    };
    // Without this wait the removal below could reach the folder before the helper has locked it.
    ASSERT_TRUE(TestSupport::waitUntil(held, 30000));
    // In turn: an archive, a folder with an unpacked release and an empty folder. Nobody holds a
    // lock on them.
    const QStringList leftovers { QStringLiteral("vistel-update-A.zip"), QStringLiteral("vistel-update-B"),
        QStringLiteral("vistel-update-C") };
    ASSERT_TRUE(ReleaseArchive::writeFile(work_ + QStringLiteral("/") + leftovers[0], "half an archive"));
    ASSERT_TRUE(
        ReleaseArchive::makeInstall(work_ + QStringLiteral("/") + leftovers[1] + QStringLiteral("/v"), "x", marker_));
    ASSERT_TRUE(QDir().mkpath(work_ + QStringLiteral("/") + leftovers[2]));
    // This file lies in the same folder but lacks the updater's name pattern, so it must survive.
    ASSERT_TRUE(ReleaseArchive::writeFile(work_ + QStringLiteral("/kept.txt"), "not the updater's"));

    checker_->removeInterruptedUpdateFiles();
    // The removal may still be going on after the call, so the count is polled until one entry is
    // left.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return updaterEntries().size() == 1; }, 30000))
        << updaterEntries().join(' ').toStdString();
    EXPECT_EQ(updaterEntries(), QStringList { QStringLiteral("vistel-update-WAITING") });
    EXPECT_TRUE(QFile::exists(work_ + QStringLiteral("/kept.txt")));

    // The program ends: the waiting helper goes on as it would have.
    oldProgram_.kill();
    oldProgram_.waitForFinished();
    ASSERT_TRUE(helper.waitForFinished(60000));
    // The helper was not disturbed: it installs the new release and has removed its own folder by
    // the time it exits, so no wait is needed below.
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_TRUE(readFile(prefix_ + QStringLiteral("/bin/vistel")).contains("new"));
    EXPECT_TRUE(updaterEntries().isEmpty());
}

TEST(InstallLayout, EveryFolderThatReceivesAFileMustBeWritable)
{
    QTemporaryDir root;
    const QString prefix = root.filePath(QStringLiteral("prefix"));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share")));
    // Only share is closed to writing; the prefix itself and bin stay writable.
    ReadOnlyFolder readOnly(prefix + QStringLiteral("/share"));
    if (!readOnly.ok()) {
        GTEST_SKIP() << "cannot make a folder read-only here";
    }
    struct Case {
        QStringList files;
        QString refused;
    };
    // An empty result means that every folder can be written. For share/icons/hicolor/48x48/apps
    // the search climbs to share, the nearest folder that exists, and reports that one; for
    // libexec/vistel it climbs to the prefix, which is writable.
    const Case cases[] = {
        { { QStringLiteral("bin/vistel") }, QString() },
        // Folders still to be made: the nearest one that exists decides.
        { { QStringLiteral("bin/vistel"), QStringLiteral("libexec/vistel/vistel-app") }, QString() },
        { { QStringLiteral("bin/vistel"), QStringLiteral("share/applications/vistel.desktop") },
            prefix + QStringLiteral("/share") },
        { { QStringLiteral("bin/vistel"), QStringLiteral("share/icons/hicolor/48x48/apps/vistel.png") },
            prefix + QStringLiteral("/share") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstallLayout::unwritableFolder(prefix, c.files), c.refused) << c.files.join(' ').toStdString();
    }
}

TEST(InstallLocationSelfUpdate, OnlyAFinishedInstallOutsideTheSystemFoldersIsReplaced)
{
    // Complete, writable installs under a stand-in for "/", so that only the
    // place decides.
    QTemporaryDir root;
    const auto at = [&](const char* relative) { return root.filePath(QLatin1String(relative)); };
    for (const char* prefix : { "usr", "usr/local", "home/u/.local", "home/u/unfinished" }) {
        ASSERT_TRUE(ReleaseArchive::makeInstall(at(prefix), "installed", at("marker")));
    }
    ASSERT_TRUE(ReleaseArchive::makeInstall(root.path(), "installed", at("marker")));
    ASSERT_TRUE(QFile::remove(InstallLocation::desktopEntryPath(at("home/u/unfinished"))));
    // The link lies in a home folder but leads to usr, so the place it points to has to decide and
    // not the path as written.
    ASSERT_TRUE(QFile::link(at("usr"), at("home/u/packaged")));

    struct Case {
        QString prefix;
        bool replaceable;
    };
    const Case cases[] = {
        { at("home/u/.local"), true },
        { at("home/u/unfinished"), false },
        { at("usr"), false },
        { at("usr/local"), false },
        { at("home/u/packaged"), false },
        { root.path(), false },
        { QString(), false },
    };
    for (const Case& c : cases) {
        // The second value is the folder that counts as "/", so usr under it is treated like the
        // real /usr.
        const InstallLocation location { c.prefix, root.path() };
        // This shows that the refusals below do not come from missing write permission. The empty
        // prefix is exempt, as it names no folder.
        EXPECT_TRUE(location.isWritable() || c.prefix.isEmpty()) << c.prefix.toStdString();
        EXPECT_EQ(location.canSelfUpdate(), c.replaceable) << c.prefix.toStdString();
    }
    EXPECT_TRUE(InstallLocation { QStringLiteral("/usr") }.isSystemWide());
    EXPECT_TRUE(InstallLocation { QStringLiteral("/usr/local") }.isSystemWide());
    EXPECT_FALSE(InstallLocation { root.path() }.isSystemWide());
}

TEST(InstallLocationOf, FindsThePrefixFromTheLauncherOrTheApplication)
{
    struct Case {
        const char* executable;
        const char* prefix;
        const char* program;
    };
    // The last two parts of a launcher path, or the last three of an application path, are cut to
    // get the prefix, and the program is then bin/vistel under it. With the prefix "/" the result
    // must be "/bin/vistel", without a double slash. The test creates none of these files.
    const Case cases[] = {
        { "/home/u/.local/bin/vistel", "/home/u/.local", "/home/u/.local/bin/vistel" },
        { "/home/u/.local/libexec/vistel/vistel-app", "/home/u/.local", "/home/u/.local/bin/vistel" },
        { "/bin/vistel", "/", "/bin/vistel" },
        { "/opt/libexec/vistel/vistel-app", "/opt", "/opt/bin/vistel" },
        // Outside both layouts: no prefix, and the program starts itself.
        { "/opt/tools/vistel", "", "/opt/tools/vistel" },
        { "/opt/libexec/other/vistel-app", "", "/opt/libexec/other/vistel-app" },
        { "/opt/vistel/vistel-app", "", "/opt/vistel/vistel-app" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstallLocation::of(QLatin1String(c.executable)).prefix, QLatin1String(c.prefix)) << c.executable;
        EXPECT_EQ(InstallLocation::programPath(QLatin1String(c.executable)), QLatin1String(c.program)) << c.executable;
    }
}

TEST(WholePercentProgress, LetsAtMostOneFractionThroughPerWholePercent)
{
    WholePercentProgress gate;
    int passed = 0;
    // 100001 fractions rise from 0 to 1 in steps of a thousandth of a percent, so about a thousand
    // of them share each whole percent.
    for (int i = 0; i <= 100000; ++i) {
        passed += gate.pass(i / 100000.0);
    }
    // One for each whole percent from 0 to 100, both ends included.
    EXPECT_EQ(passed, 101);
    EXPECT_FALSE(gate.pass(1.0));
    // A lower percent passes after 100, so the gate reacts to a change and not only to a rise.
    EXPECT_TRUE(gate.pass(0.5));
}

} // namespace
