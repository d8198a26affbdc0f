#include "Update/SwapHelper.h"

#include "Platform/InstallSwap.h"
#include "Update/InstallLayout.h"
#include "Update/ReleaseArchive.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using ReleaseArchive::readFile;
using ReleaseArchive::writeFile;

constexpr QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// A stand-in install whose every file carries its label. Its launcher writes
// the label and hands over to the application, which writes its own: a start
// of a mixed install writes two labels that differ.
bool makeLabelledInstall(const QString& prefix, const QByteArray& label, const QString& marker, bool withIcon)
{
    const QByteArray quotedMarker = "'" + marker.toUtf8() + "'";
    return writeFile(prefix + QStringLiteral("/bin/vistel"),
               "#!/bin/sh\nprintf '" + label + " ' >> " + quotedMarker
                   + "\nexec \"$(dirname \"$0\")/../libexec/vistel/vistel-app\"\n",
               executable)
        && writeFile(prefix + QStringLiteral("/libexec/vistel/vistel-app"),
            "#!/bin/sh\necho " + label + " >> " + quotedMarker + "\n", executable)
        && writeFile(prefix + QStringLiteral("/bin/vistel-share"), "#!/bin/sh\n# " + label + "\n", executable)
        && writeFile(prefix + QStringLiteral("/share/applications/vistel.desktop"),
            "[Desktop Entry]\nType=Application\nName=vistel " + label + "\nExec=vistel\n")
        && (!withIcon || writeFile(prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/vistel.png"), label));
}

// Every entry below a folder, hidden ones included, with its permissions and
// contents: two snapshots are equal only when no file differs, is missing or
// is left over.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isDir() && !info.isSymLink()) {
            continue;
        }
        entries.insert(QDir(folder).relativeFilePath(info.filePath()),
            QByteArray::number(int(info.permissions()), 8) + ':' + readFile(info.filePath()));
    }
    return entries;
}

std::string describe(const QMap<QString, QByteArray>& entries)
{
    QStringList lines;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        lines << it.key() + QStringLiteral(" = ") + QString::fromUtf8(it.value().left(60)).simplified();
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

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

TEST_F(SwapHelperTest, NothingIsReplacedWhileTheOldProcessLives)
{
    const auto before = snapshot(prefix_);
    QProcess alive;
    alive.start(QStringLiteral("sleep"), { QStringLiteral("300") });
    ASSERT_TRUE(alive.waitForStarted());
    EXPECT_EQ(run(alive.processId()), QProcess::NormalExit);
    EXPECT_EQ(exitCode_, 1);
    alive.kill();
    alive.waitForFinished();
    EXPECT_EQ(snapshot(prefix_), before);
    EXPECT_FALSE(QFile::exists(marker_));
    EXPECT_FALSE(QFile::exists(work_));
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
            EXPECT_TRUE(InstallSwap::recoverInterrupted(prefix_));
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
            QProcess strip;
            strip.start(QStringLiteral("objcopy"),
                { QStringLiteral("--strip-all"), QStringLiteral(VISTEL_BINARY_PATH),
                    prefix + QStringLiteral("/bin/vistel") });
            ASSERT_TRUE(strip.waitForFinished(60000) && strip.exitCode() == 0)
                << strip.readAllStandardError().toStdString();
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
