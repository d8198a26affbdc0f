/*
 * Runs a copy of the real launcher in a temporary prefix and observes from outside what becomes of
 * its arguments. A shell script can take the application's place and report its process id on
 * standard error and its arguments on standard output, so a test can tell whether the launcher
 * turned into the application or did the work itself. Tests that need the script write it first;
 * the one about a missing application leaves it out.
 */
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    // Stays -1 if the program does not start, crashes or runs out of time.
    int exitCode = -1;
    qint64 pid = 0;
    QByteArray out;
    QByteArray err;
};

// Runs the program through sh, so that an argument may hold bytes that are
// no UTF-8: `line` is sh code that ends in the arguments.
Outcome run(const QString& program, const QString& line)
{
    QProcess process;
    // sh takes the argument after the script as $0, so the program's path needs no quoting.
    // Through exec the program replaces sh and keeps its process id, the one QProcess reports.
    process.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + line, program });
    Outcome result;
    if (!process.waitForStarted(60000)) {
        return result;
    }
    // Read before waiting, as QProcess forgets the id once the process has ended.
    result.pid = process.processId();
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool copyExecutable(const QString& from, const QString& to)
{
    // QFile::copy needs an existing directory and does not overwrite, so the directory comes first
    // and `to` must be new.
    return QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to)
        && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A prefix holding a copy of the real launcher; the application beside it is
// a stand-in that reports its process id and arguments and exits with 7.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The binary under test is named by the environment; without the variable the copy fails
        // and the test stops here.
        ASSERT_TRUE(prefix_.isValid());
        ASSERT_TRUE(copyExecutable(qEnvironmentVariable("VISTEL_BINARY"), launcher()));
    }

    QString launcher() const { return prefix_.filePath(QStringLiteral("bin/vistel")); }
    QString application() const { return prefix_.filePath(QStringLiteral("libexec/vistel/vistel-app")); }

    void writeStandIn()
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(application()).absolutePath()));
        QFile file(application());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A zero byte ends each argument, as it is the one byte an argument cannot hold; spaces,
        // newlines and empty arguments stay distinct.
        file.write("#!/bin/sh\necho $$ >&2\nfor a; do printf '%s\\0' \"$a\"; done\nexit 7\n");
        // Closed before it is run: this writes out the buffered text, and Linux refuses to execute
        // a file still open for writing.
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QTemporaryDir prefix_;
};

TEST_F(LauncherTest, EverythingButAgentCommandsBecomesTheApplicationWithTheSameArguments)
{
    // A failed ASSERT in the helper only leaves the helper; this macro ends the test too.
    ASSERT_NO_FATAL_FAILURE(writeStandIn());
    struct Case {
        const char* line;
        QByteArrayList arguments;
    };
    const Case cases[] = {
        { "", {} },
        { "--version", { "--version" } },
        { "'a b' '' \"$(printf 'n\\377.png')\"", { "a b", "", "n\xff.png" } },
        { "vistel://edit?file=/tmp/x.png", { "vistel://edit?file=/tmp/x.png" } },
        // Only a first argument of exactly "agent" stays in the launcher.
        { "--open agent", { "--open", "agent" } },
        { "Agent schema", { "Agent", "schema" } },
        { "agents", { "agents" } },
    };
    for (const Case& c : cases) {
        const Outcome result = run(launcher(), QLatin1String(c.line));
        EXPECT_EQ(result.exitCode, 7) << c.line << ": " << result.err.constData();
        // The same process: whoever waits for the launcher waits for the application.
        EXPECT_EQ(result.err.trimmed(), QByteArray::number(result.pid)) << c.line;
        // The last zero byte leaves an empty item at the end, which is dropped. Without arguments
        // the empty output splits into one empty item, and dropping it gives the empty list
        // expected.
        QByteArrayList received = result.out.split('\0');
        received.removeLast();
        EXPECT_EQ(received, c.arguments) << c.line;
    }
}

TEST_F(LauncherTest, ALinkToTheLauncherFindsTheApplicationBesideTheLauncherItself)
{
    ASSERT_NO_FATAL_FAILURE(writeStandIn());
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath(QStringLiteral("vistel"));
    // The link's own directory has no application near it, so the launcher can succeed only by
    // following the link to its real place.
    ASSERT_TRUE(QFile::link(launcher(), link));
    const Outcome result = run(link, QStringLiteral("--help"));
    EXPECT_EQ(result.exitCode, 7) << result.err.constData();
    EXPECT_EQ(result.out, QByteArray("--help\0", 7));
}

TEST_F(LauncherTest, AgentCommandsRunInTheLauncher)
{
    ASSERT_NO_FATAL_FAILURE(writeStandIn());
    const Outcome result = run(launcher(), QStringLiteral("agent schema"));
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_TRUE(result.out.startsWith('{')) << result.out.left(200).constData();
    EXPECT_TRUE(result.err.isEmpty()) << result.err.constData();
}

TEST_F(LauncherTest, AMissingApplicationIsNamedOnStandardError)
{
    const Outcome result = run(launcher(), QStringLiteral("--version"));
    EXPECT_EQ(result.exitCode, 127);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.contains("cannot start " + QFile::encodeName(application()))) << result.err.constData();
    // Agent commands need no application.
    EXPECT_EQ(run(launcher(), QStringLiteral("agent schema")).exitCode, 0);
}

} // namespace
