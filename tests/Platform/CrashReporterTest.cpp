/*
 * Runs a child process that installs the crash handler and dies by a signal, then checks in the
 * parent what was left on disk. An environment variable carries the report folder from parent to
 * child, because the test body runs in both. The parent then checks the report's name, mode and
 * text, and that a value planted in the environment is absent. A separate test points
 * XDG_STATE_HOME at a temporary folder and checks where reports go and that the folder is private.
 */
#include "Platform/CrashReporter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The child installs the handler and dies; the parent reads what it left.
class CrashReporterTest : public ::testing::TestWithParam<int> {
protected:
    // The threadsafe style starts the test binary anew for the child instead of only forking, so
    // the child runs the test body from its first line.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[noreturn]] void crashWith(const QString& folder, int signal)
{
    CrashReporter::install(folder, "9.8.7");
    if (signal == SIGABRT) {
        std::abort();
    }
    // If the raised signal does not end the process, the normal exit below makes KilledBySignal
    // fail, so a handler that swallows the signal is caught.
    std::raise(signal);
    std::_Exit(0);
}

TEST_P(CrashReporterTest, ADyingChildLeavesAPrivateReportWithoutItsEnvironment)
{
    const int signal = GetParam();
    // The death test runs this body again in a new process: the child finds
    // the parent's folder in the environment it inherited.
    std::optional<QTemporaryDir> state;
    // Only the parent finds the variable empty. The child keeps state empty, so it neither makes a
    // second folder nor removes the parent's.
    if (qEnvironmentVariableIsEmpty("VISTEL_TEST_CRASH_FOLDER")) {
        state.emplace();
        const QString folder = state->filePath(QStringLiteral("crashes"));
        ASSERT_TRUE(QDir().mkpath(folder));
        qputenv("VISTEL_TEST_CRASH_FOLDER", QFile::encodeName(folder));
    }
    const QString folder = qEnvironmentVariable("VISTEL_TEST_CRASH_FOLDER");
    ::setenv("VISTEL_TEST_SECRET", "do-not-write-me-7f3a", 1);

    EXPECT_EXIT(crashWith(folder, signal), ::testing::KilledBySignal(signal), "");

    const QStringList reports = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^vistel-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.crash$")).match(reports[0]).hasMatch())
        << reports[0].toStdString();
    const QString path = QDir(folder).filePath(reports[0]);
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("Process: vistel\nVersion: 9.8.7\n")) << text.constData();
    EXPECT_TRUE(text.contains("Signal: " + QByteArray::number(signal) + " (")) << text.constData();
    EXPECT_TRUE(text.contains("Backtrace:\n")) << text.constData();
    EXPECT_FALSE(text.contains("do-not-write-me-7f3a"));
    ::unsetenv("VISTEL_TEST_SECRET");
    ::unsetenv("VISTEL_TEST_CRASH_FOLDER");
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashReporterTest, ::testing::Values(SIGSEGV, SIGABRT, SIGFPE));

TEST(CrashReporterFolder, FollowsTheStateHomeAndIsMadePrivate)
{
    QTemporaryDir state;
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    EXPECT_EQ(CrashReporter::reportFolderPath(), state.filePath(QStringLiteral("vistel/crashes")));
    const auto folder = CrashReporter::prepareReportFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, CrashReporter::reportFolderPath());
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(*folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Relative values are ignored, as the base directory rules say.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(CrashReporter::reportFolderPath(), QDir::homePath() + QStringLiteral("/.local/state/vistel/crashes"));
    qputenv("XDG_STATE_HOME", saved);
}

} // namespace
