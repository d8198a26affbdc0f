/*
 * Checks that the agent ends by itself, with exit 1 and a clear message, when the X server does
 * not answer or cannot be reached. Two helper classes supply the mute servers: a listening socket
 * that accepts nothing, and an Xvfb that is stopped after a check that it works. Both are handed
 * by display name to one shared function, which runs three commands at once and expects the
 * timeout message from each. The last test covers an unset DISPLAY and a display that cannot be
 * opened, where the listings must name the cause.
 */
#include "support/AgentProcess.h"
#include "support/UnusedDisplay.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <optional>

using TestSupport::runAgent;

namespace {

// An X display on 127.0.0.1 whose server takes connections (the kernel
// completes them) and never says a word. This libxcb looks for local servers
// only in /tmp/.X11-unix, so a private socket file cannot stand in for one.
class SilentXServer {
public:
    // X over TCP uses port 6000 plus the display number, so this tries ports 6600 to 6999 and
    // stops at the first that can be bound and listened on. If none is free, display_ stays empty,
    // which the test checks before going on.
    SilentXServer()
    {
        for (int display = 600; display < 1000 && fd_ < 0; ++display) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(quint16(6000 + display));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // accept() is not called: the backlog of 16 holds the connections, which is enough for
            // the three commands that run at once.
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 16) == 0) {
                fd_ = fd;
                display_ = QStringLiteral("127.0.0.1:%1").arg(display);
            } else {
                ::close(fd);
            }
        }
    }
    ~SilentXServer()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    const QString& display() const { return display_; }

private:
    int fd_ = -1;
    QString display_;
};

// An Xvfb of our own (never the shared test server), which the test stops.
class OwnXvfb {
public:
    OwnXvfb()
    {
        // -displayfd picks a free display number and reports it once the server is ready.
        process_.start("Xvfb", { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24" });
        // A server that does not start or report in time leaves display_ empty. Otherwise a
        // reported `7` and its newline become `:7`.
        if (process_.waitForStarted(10000) && process_.waitForReadyRead(30000)) {
            display_ = QStringLiteral(":") + QString::fromLatin1(process_.readAllStandardOutput().trimmed());
        }
    }
    ~OwnXvfb()
    {
        // A stopped process does not act on SIGTERM until it is continued, so SIGCONT comes first;
        // without it the wait below would run its full ten seconds.
        if (process_.state() != QProcess::NotRunning) {
            ::kill(pid_t(process_.processId()), SIGCONT);
            process_.terminate();
            process_.waitForFinished(10000);
        }
    }
    // SIGSTOP cannot be caught or ignored. The kernel keeps the listening socket of the stopped
    // process, so clients can still connect but get no reply.
    bool stop() { return ::kill(pid_t(process_.processId()), SIGSTOP) == 0; }
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

// displays, windows and capture against the display, all at once.
void expectEachCommandGivesUp(const QString& display, const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    // A backend or Wayland setting inherited from the caller could lead the commands away from the
    // display under test.
    environment.remove("VISTEL_CAPTURE_BACKEND");
    environment.remove("WAYLAND_DISPLAY");
    const std::vector<QStringList> commands {
        { "displays" },
        { "windows" },
        { "capture", "--target", "screen", "--out", "shot.png" },
    };
    // Each command waits in a thread of its own, so the 10-second timeouts overlap and do not add
    // up to 30. The lambda copies command, folder and environment, so the threads share no
    // variables of this function.
    std::vector<std::future<TestSupport::AgentRun>> runs;
    for (const QStringList& command : commands) {
        runs.push_back(std::async(std::launch::async, [=] { return runAgent(command, folder, environment); }));
    }
    // Results are collected in the calling thread, because SCOPED_TRACE applies only to the thread
    // that sets it. get() waits for the run to finish and may be called once for each future.
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(commands[i].join(' ').toStdString());
        const TestSupport::AgentRun run = runs[i].get();
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 1) << run.err.constData();
        EXPECT_EQ(run.errorMessage(), QStringLiteral("The X server %1 did not answer within 10 seconds").arg(display));
        EXPECT_TRUE(run.out.isEmpty());
    }
}

} // namespace

TEST(AgentXServerTimeout, AServerThatNeverAnswersEndsTheCommand)
{
    // Has to live through all the runs, since its destructor closes the socket and later
    // connections would then be refused instead of left waiting.
    const SilentXServer server;
    ASSERT_FALSE(server.display().isEmpty());
    QTemporaryDir dir;
    expectEachCommandGivesUp(server.display(), dir.path());
    EXPECT_FALSE(QFile::exists(dir.filePath("shot.png")));
}

TEST(AgentXServerTimeout, AStoppedServerEndsTheCommand)
{
    OwnXvfb xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    // The server works before it is stopped.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", xvfb.display());
    environment.remove("VISTEL_CAPTURE_BACKEND");
    // Shows that the display answers before the stop, so the failures afterwards come from the
    // stop and not from a broken setup.
    ASSERT_EQ(runAgent({ "displays" }, QString(), environment).exitCode, 0);

    ASSERT_TRUE(xvfb.stop());
    QTemporaryDir dir;
    expectEachCommandGivesUp(xvfb.display(), dir.path());
    // The capture runs with this folder as its working folder, so a file left by the failed
    // command would be found here.
    EXPECT_FALSE(QFile::exists(dir.filePath("shot.png")));
}

// An empty list would read as a desktop without displays or windows: with no
// server to ask, both listings fail and say which display they tried.
TEST(AgentXServerTimeout, ListingsWithoutAServerFailAndNameTheDisplay)
{
    const QString missing = TestSupport::unusedLocalDisplay();
    ASSERT_FALSE(missing.isEmpty());
    struct Case {
        // No value means that DISPLAY stays unset, which is a different case from a name that no
        // server answers to.
        std::optional<QString> display;
        QString message;
    };
    const Case cases[] = {
        { std::nullopt, QStringLiteral("No X display: DISPLAY is not set") },
        { missing, QStringLiteral("Cannot open the X display ") + missing },
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("VISTEL_CAPTURE_BACKEND");
        environment.remove("VISTEL_PLATFORM");
        // DISPLAY was removed above for both cases and is put back only when the case names one,
        // so the caller's own display cannot slip in.
        if (c.display) {
            environment.insert("DISPLAY", *c.display);
        }
        for (const QString& command : { QStringLiteral("displays"), QStringLiteral("windows") }) {
            SCOPED_TRACE((command + QLatin1Char(' ') + c.display.value_or(QStringLiteral("unset"))).toStdString());
            const TestSupport::AgentRun run = runAgent({ command }, QString(), environment);
            EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
            EXPECT_EQ(run.exitCode, 1) << run.out.constData();
            EXPECT_EQ(run.errorMessage(), c.message) << run.err.constData();
            // The default of true makes a missing `ok`, or an error document that does not parse,
            // fail the check as well.
            EXPECT_FALSE(run.errJson().value("ok").toBool(true));
            EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
        }
    }
}
