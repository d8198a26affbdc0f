#include "Update/SwapHelper.h"

#include "Update/InstallLayout.h"
#include "Update/ReleaseArchive.h"
#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using ReleaseArchive::readFile;

// The helper on its own, as the program leaves it running: an old install,
// a new one in a work folder, and a process to wait for.
class SwapHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        marker_ = root_.filePath(QStringLiteral("started"));
        prefix_ = root_.filePath(QStringLiteral("prefix"));
        work_ = root_.filePath(QStringLiteral("vistel-update-WORK"));
        newRoot_ = work_ + QStringLiteral("/vistel-2.1");
        ASSERT_TRUE(ReleaseArchive::makeInstall(prefix_, "old", marker_));
        ASSERT_TRUE(ReleaseArchive::makeInstall(newRoot_, "new", marker_));
    }

    // Runs the helper to its end; its exit code.
    int run(qint64 pid, const QStringList& files, int probes = 5)
    {
        QProcess helper;
        helper.start(QStringLiteral("/bin/bash"), SwapHelper::arguments({ newRoot_, prefix_, pid, files, probes }));
        EXPECT_TRUE(helper.waitForFinished(60000));
        return helper.exitCode();
    }

    // A process that has ended (its id while it ran).
    static qint64 endedProcessId()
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

    QTemporaryDir root_;
    QString marker_;
    QString prefix_;
    QString work_;
    QString newRoot_;
};

TEST_F(SwapHelperTest, NothingIsReplacedWhileTheOldProcessLives)
{
    QProcess alive;
    alive.start(QStringLiteral("sleep"), { QStringLiteral("300") });
    ASSERT_TRUE(alive.waitForStarted());
    EXPECT_EQ(run(alive.processId(), InstallLayout::filesIn(newRoot_)), 1);
    alive.kill();
    alive.waitForFinished();
    EXPECT_TRUE(readFile(prefix_ + QStringLiteral("/bin/vistel")).contains("old"));
    EXPECT_FALSE(QFile::exists(marker_));
    EXPECT_FALSE(QFile::exists(work_));
}

TEST_F(SwapHelperTest, AFailedCopyRestoresTheOldInstallAndStartsIt)
{
    const qint64 endedPid = endedProcessId();
    ASSERT_GT(endedPid, 0);
    QStringList files = InstallLayout::filesIn(newRoot_);
    // Listed but not in the new install: its copy fails after the others.
    files.append(QStringLiteral("share/icons/hicolor/48x48/apps/vistel.png"));
    EXPECT_EQ(run(endedPid, files), 1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return readFile(marker_).endsWith('\n'); }, 30000));
    EXPECT_EQ(readFile(marker_), "old\n");
    for (const QString& file : InstallLayout::filesIn(prefix_)) {
        EXPECT_TRUE(readFile(prefix_ + QLatin1Char('/') + file).contains("old")) << file.toStdString();
    }
    EXPECT_FALSE(QFile::exists(prefix_ + QStringLiteral("/share/icons/hicolor/48x48/apps/vistel.png")));
    EXPECT_TRUE(QDir(prefix_ + QStringLiteral("/bin")).entryList({ QStringLiteral("*backup*") }).isEmpty());
    EXPECT_FALSE(QFile::exists(work_));
}

TEST_F(SwapHelperTest, PathsReachTheScriptOnlyAsArguments)
{
    const QString odd = root_.filePath(QStringLiteral("pre fix$(touch pwned)'\""));
    ASSERT_TRUE(ReleaseArchive::makeInstall(odd, "old", marker_));
    prefix_ = odd;
    const qint64 endedPid = endedProcessId();
    ASSERT_GT(endedPid, 0);
    EXPECT_EQ(run(endedPid, InstallLayout::filesIn(newRoot_)), 0);
    EXPECT_FALSE(SwapHelper::script().contains(odd));
    EXPECT_TRUE(readFile(odd + QStringLiteral("/bin/vistel")).contains("new"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFile::exists(marker_); }, 30000));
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
