#include "Update/SwapHelper.h"

#include "Platform/InstallSwap.h"
#include "Update/InstallLayout.h"
#include "support/update/LabelledInstall.h"
#include "support/update/ReleaseArchive.h"
#include "support/TestSupport.h"

#include <QProcess>

#include <functional>

#include <gtest/gtest.h>

namespace {

using LabelledInstall::describe;
using LabelledInstall::makeLabelledInstall;
using LabelledInstall::snapshot;
using ReleaseArchive::readFile;

// A process that has ended (its id while it ran).
qint64 endedProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"));
    if (!process.waitForStarted()) {
        return 0;
    }
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

// The helper on its own, as the program leaves it running: an old install,
// a new one in a work folder, and a process to wait for.
class SwapHelperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(makeInstalls()); }

    void makeInstalls()
    {
        root_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root_->isValid());
        marker_ = root_->filePath(QStringLiteral("started"));
        prefix_ = root_->filePath(QStringLiteral("prefix"));
        work_ = root_->filePath(QStringLiteral("vistel-update-WORK"));
        newRoot_ = work_ + QStringLiteral("/vistel-2.1");
        ASSERT_TRUE(makeLabelledInstall(prefix_, "old", marker_, false));
        ASSERT_TRUE(makeLabelledInstall(newRoot_, "new", marker_, true));
        files_ = InstallLayout::filesIn(newRoot_);
        ASSERT_EQ(files_.size(), 5);
    }

    // Runs the helper to its end or to the step it is stopped at.
    QProcess::ExitStatus run(qint64 pid, int stopAtStep = 0, int probes = 5)
    {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (stopAtStep > 0) {
            environment.insert(QLatin1String(InstallSwap::stopAtStepVariable), QString::number(stopAtStep));
        }
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral("/bin/bash"), SwapHelper::arguments({ newRoot_, prefix_, pid, files_, probes }));
        EXPECT_TRUE(helper.waitForFinished(60000));
        exitCode_ = helper.exitCode();
        return helper.exitStatus();
    }

    // Starts the install's program as a user would and returns what it wrote.
    QByteArray startProgram()
    {
        QFile::remove(marker_);
        QProcess program;
        program.start(prefix_ + QStringLiteral("/bin/vistel"), {});
        EXPECT_TRUE(program.waitForFinished(60000));
        return readFile(marker_);
    }

    std::unique_ptr<QTemporaryDir> root_;
    QString marker_;
    QString prefix_;
    QString work_;
    QString newRoot_;
    QStringList files_;
    int exitCode_ = -1;
};

// A program that takes far longer to quit than the helper's quick probes is
// waited for: nothing is replaced while it runs, and once it has ended the
// new version is put in place and started.
TEST_F(SwapHelperTest, AProgramSlowToQuitIsWaitedForThenReplaced)
{
    const auto before = snapshot(prefix_);
    const auto newInstall = snapshot(newRoot_);
    QProcess slow;
    slow.start(QStringLiteral("sleep"), { QStringLiteral("300") });
    ASSERT_TRUE(slow.waitForStarted());
    QProcess helper;
    helper.start(
        QStringLiteral("/bin/bash"), SwapHelper::arguments({ newRoot_, prefix_, slow.processId(), files_, 5 }));
    ASSERT_TRUE(helper.waitForStarted());
    // Many times the 0.5 s of quick probes.
    EXPECT_FALSE(helper.waitForFinished(4000)) << "the helper gave up on a program that was still quitting";
    EXPECT_EQ(snapshot(prefix_), before);
    EXPECT_FALSE(QFile::exists(marker_));
    EXPECT_TRUE(QFile::exists(work_));

    slow.kill();
    slow.waitForFinished();
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return readFile(marker_) == "new new\n"; }, 30000))
        << readFile(marker_).toStdString();
    EXPECT_EQ(snapshot(prefix_), newInstall) << describe(snapshot(prefix_));
    EXPECT_FALSE(QFile::exists(work_));
}

// A journal damaged after the helper was cut short in the middle of the
// renames: the recovery touches nothing and says so, never running on as if
// the journal were whole. One of the format written before still recovers.
TEST_F(SwapHelperTest, ADamagedOrCutJournalIsToldAndNothingIsTouched)
{
    const qint64 endedPid = endedProcessId();
    ASSERT_GT(endedPid, 0);
    struct Case {
        const char* name;
        std::function<QByteArrayList(QByteArrayList)> damage;
        bool recovers;
    };
    const Case cases[] = {
        { "a garbage line",
            [](QByteArrayList lines) {
                lines.insert(2, "#@!garbage");
                return lines;
            },
            false },
        { "cut at a line boundary", [](QByteArrayList lines) { return lines.mid(0, lines.size() - 3); }, false },
        { "cut to its first line", [](QByteArrayList lines) { return lines.mid(0, 1); }, false },
        { "a path changed by one byte",
            [](QByteArrayList lines) {
                lines[2] = lines[2].left(lines[2].size() - 1) + "x";
                return lines;
            },
            false },
        { "the earlier format (no header, no end line)",
            [](QByteArrayList lines) { return lines.mid(1, lines.size() - 2); }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makeInstalls());
        const auto newInstall = snapshot(newRoot_);
        // Killed after the first rename: part new, part old.
        ASSERT_EQ(run(endedPid, int(files_.size()) + 5), QProcess::CrashExit);
        const QString journal = prefix_ + QStringLiteral("/bin/") + QLatin1String(InstallSwap::journalName);
        QByteArrayList lines = readFile(journal).split('\n');
        ASSERT_TRUE(lines.takeLast().isEmpty());
        ASSERT_GE(lines.size(), 4);
        ASSERT_TRUE(ReleaseArchive::writeFile(journal, c.damage(lines).join('\n') + '\n'));
        const auto damaged = snapshot(prefix_);

        const InstallSwap::Recovery outcome = InstallSwap::recoverInterrupted(prefix_);
        if (c.recovers) {
            EXPECT_EQ(outcome, InstallSwap::Recovery::whole);
            EXPECT_EQ(snapshot(prefix_), newInstall) << describe(snapshot(prefix_));
        } else {
            EXPECT_EQ(outcome, InstallSwap::Recovery::journalDamaged);
            EXPECT_EQ(snapshot(prefix_), damaged) << describe(snapshot(prefix_));
        }
    }
}

// The helper is killed at each of its steps in turn, on a swap that succeeds
// and on one whose last copy fails. After each kill the start-up recovery
// runs; the install must then be exactly the old or exactly the new one, with
// nothing left beside it, and start as such.
TEST_F(SwapHelperTest, KilledAtAnyStepTheRecoveredInstallIsWhollyOldOrWhollyNew)
{
    const qint64 endedPid = endedProcessId();
    ASSERT_GT(endedPid, 0);
    for (const bool copyFails : { false, true }) {
        SCOPED_TRACE(copyFails ? "a copy fails" : "the swap succeeds");
        bool sawOld = false;
        bool sawNew = false;
        int kills = 0;
        for (int step = 1;; ++step) {
            ASSERT_LT(step, 100) << "the helper never ran to its end";
            SCOPED_TRACE("killed at step " + std::to_string(step));
            ASSERT_NO_FATAL_FAILURE(makeInstalls());
            if (copyFails) {
                ASSERT_TRUE(QFile::remove(newRoot_ + QStringLiteral("/share/icons/hicolor/48x48/apps/vistel.png")));
            }
            const auto oldInstall = snapshot(prefix_);
            const auto newInstall = snapshot(newRoot_);
            if (run(endedPid, step) == QProcess::NormalExit) {
                // The step was never reached: the helper finished and started the program.
                EXPECT_EQ(exitCode_, copyFails ? 1 : 0);
                const QByteArray expected = copyFails ? "old old\n" : "new new\n";
                EXPECT_TRUE(TestSupport::waitUntil([&] { return readFile(marker_) == expected; }, 30000))
                    << readFile(marker_).toStdString();
                EXPECT_EQ(snapshot(prefix_), copyFails ? oldInstall : newInstall) << describe(snapshot(prefix_));
                EXPECT_FALSE(QFile::exists(work_));
                break;
            }
            ++kills;
            EXPECT_FALSE(QFile::exists(marker_)) << "a killed helper started the program";
            EXPECT_EQ(InstallSwap::recoverInterrupted(prefix_), InstallSwap::Recovery::whole);
            EXPECT_FALSE(InstallSwap::hasJournal(prefix_));
            const auto recovered = snapshot(prefix_);
            if (recovered == oldInstall) {
                sawOld = true;
                EXPECT_EQ(startProgram(), "old old\n");
            } else if (recovered == newInstall) {
                sawNew = true;
                EXPECT_FALSE(copyFails) << "a failed copy must not leave the new install";
                EXPECT_EQ(startProgram(), "new new\n");
            } else {
                ADD_FAILURE() << "neither the old nor the new install:\n" << describe(recovered);
            }
        }
        EXPECT_GE(kills, files_.size()) << "the helper took fewer steps than there are files";
        EXPECT_TRUE(sawOld);
        EXPECT_EQ(sawNew, !copyFails);
    }
}

TEST_F(SwapHelperTest, TheLauncherRecoversBeforeItStartsTheApplication)
{
    const qint64 endedPid = endedProcessId();
    ASSERT_GT(endedPid, 0);
    struct Case {
        const char* when;
        // Steps: the journal written, then in place; one per file staged;
        // the journal written and in place again; one per file renamed over
        // the old one.
        int step;
        QByteArray started;
    };
    const int files = int(files_.size());
    const Case cases[] = {
        { "while staging", 4, "old\n" },
        { "after the first rename", files + 5, "new\n" },
        { "before the last rename", 2 * files + 3, "new\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        ASSERT_NO_FATAL_FAILURE(makeInstalls());
        // The real launcher (without its debugging data) in both installs;
        // the stand-in applications write their labels.
        for (const QString& prefix : { prefix_, newRoot_ }) {
            ASSERT_NO_FATAL_FAILURE(LabelledInstall::installRealLauncher(prefix));
        }
        const auto oldInstall = snapshot(prefix_);
        const auto newInstall = snapshot(newRoot_);
        ASSERT_EQ(run(endedPid, c.step), QProcess::CrashExit);
        EXPECT_TRUE(InstallSwap::hasJournal(prefix_));
        EXPECT_EQ(startProgram(), c.started);
        EXPECT_FALSE(InstallSwap::hasJournal(prefix_));
        EXPECT_EQ(snapshot(prefix_), c.started == "old\n" ? oldInstall : newInstall) << describe(snapshot(prefix_));
    }
}

TEST_F(SwapHelperTest, PathsReachTheScriptOnlyAsArguments)
{
    const QString odd = root_->filePath(QStringLiteral("pre fix$(touch pwned)'\""));
    ASSERT_TRUE(makeLabelledInstall(odd, "old", marker_, false));
    prefix_ = odd;
    const qint64 endedPid = endedProcessId();
    ASSERT_GT(endedPid, 0);
    EXPECT_EQ(run(endedPid), QProcess::NormalExit);
    EXPECT_EQ(exitCode_, 0);
    EXPECT_FALSE(InstallSwap::script().contains(odd));
    EXPECT_TRUE(readFile(odd + QStringLiteral("/bin/vistel")).contains("new"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return readFile(marker_) == "new new\n"; }, 30000));
}

TEST(InstallLayout, OnlyTheProgramsOwnFilesBelongToTheLayout)
{
    const std::pair<const char*, bool> paths[] = {
        { "bin/vistel", true },
        { "bin/vistel-share", true },
        { "libexec/vistel/vistel-app", true },
        { "share/applications/vistel.desktop", true },
        { "share/applications/vistel-share.desktop", true },
        { "share/icons/hicolor/256x256/apps/vistel.png", true },
        { "share/icons/hicolor/scalable/apps/vistel.svg", true },
        { "bin/bash", false },
        { "share/applications/other.desktop", false },
        { "../bin/vistel", false },
        { "lib/libvistel.so", false },
        { "libexec/vistel/helper", false },
    };
    for (const auto& [path, belongs] : paths) {
        EXPECT_EQ(InstallLayout::isLayoutPath(QLatin1String(path)), belongs) << path;
    }
}

} // namespace
