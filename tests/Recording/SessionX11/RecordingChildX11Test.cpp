// Recordings in a process of their own that do not end well: killed, or
// stopped by a file-size limit. What reached the file plays, and nothing is
// lost: the killed one is saved at the next start.
#include "Recording/Engine/RecordingTemporaryFile.h"
#include "Recording/Session/RecordingSaver.h"
#include "Recording/Session/RecordingSession.h"
#include "UI/ToastWindow.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/SaveDestination.h"
#include "support/MediaProbe.h"
#include "support/TestSupport.h"
#include "support/x11/X11TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <sys/resource.h>

namespace {

// Runs the recorder as a process of its own, so that it can be killed or given a resource limit
// without harm to the test process, and then examines what it left in the cache folder. The
// fixture points the home and cache folders at temporary ones, paints a texture where the child
// records and follows the child through the lines it prints. One test kills the child and lets a
// session in this process recover the file; the other caps the file size and reads the child's
// closing line. Both decode the file to show that it plays.
constexpr int kTextureCell = 16;

class RecordingChildX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The set-up moves the pointer and covers a corner of the screen with windows, so it runs
        // only on a display set aside for tests.
        if (QGuiApplication::platformName() != QLatin1String("xcb")
            || !qEnvironmentVariableIsSet("VISTEL_PRIVATE_XVFB")) {
            GTEST_SKIP() << "needs the private Xvfb (scripts/xvfb)";
        }
        ASSERT_TRUE(home.isValid() && cache.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        destination = home.filePath(QStringLiteral("Videos/rec"));
        Defaults::setRecordingSaveDirectory(destination);
        ASSERT_TRUE(x.isConnected());
        x.warpPointer(3000, 1000);
        // Cells of many colours under the recorded corner: key frames of some
        // size, so that the file grows.
        std::mt19937 random(5);
        // Fifteen rows of twenty cells, 300 windows in all. The seed is fixed, so the colours are
        // the same in every run, and the mask keeps the 24 bits of an RGB colour.
        for (int y = 0; y < 240; y += kTextureCell) {
            for (int cell = 0; cell < 320; cell += kTextureCell) {
                x.createWindow(QRect(cell, y, kTextureCell, kTextureCell), random() & 0xffffff);
            }
        }
        // The child connects to the server separately, so the windows must have reached it before
        // the child starts to capture.
        x.sync();
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave the child recording. It has to end
        // before the temporary folders are removed with the fixture.
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(10000);
        }
        ToastWindow::dismissForCaptureIfNeeded();
        qputenv("HOME", savedHome);
        qunsetenv("XDG_CACHE_HOME");
    }

    void startChild(const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(RECORDING_CHILD), arguments);
        ASSERT_TRUE(child.waitForStarted(10000));
    }

    // The first line of the child's output that starts with `prefix`.
    std::optional<QString> waitForLine(const QString& prefix, int timeoutMs = 60000)
    {
        // Lines are consumed as they are read, the ones that do not match included, so a later
        // call sees only what follows the line found here.
        std::optional<QString> found;
        TestSupport::waitUntil(
            [&] {
                while (child.canReadLine()) {
                    const QString line = QString::fromUtf8(child.readLine()).trimmed();
                    if (line.startsWith(prefix)) {
                        found = line;
                        return true;
                    }
                }
                // A child that has ended with no full line left to read ends the wait at once, and
                // the caller gets an empty result instead of waiting out the timeout.
                return child.state() == QProcess::NotRunning && !child.canReadLine();
            },
            timeoutMs);
        return found;
    }

    QString recordingFolder() const { return cache.filePath(QStringLiteral("vistel/recordings")); }

    TestSupport::ScopedDefaults defaults;
    QTemporaryDir home;
    QTemporaryDir cache;
    QByteArray savedHome;
    QString destination;
    TestSupport::X11TestServer x;
    QProcess child;
};

TEST_F(RecordingChildX11, AKilledRecordingPlaysUpToItsLastFragmentAndIsSavedAtTheNextStart)
{
    startChild();
    // Three reported seconds let some fragments reach the file before the kill cuts it off.
    ASSERT_TRUE(waitForLine(QStringLiteral("progress 3")));
    const QStringList writing = QDir(recordingFolder()).entryList(QDir::Files);
    ASSERT_EQ(writing.size(), 1) << "the file in progress is in the cache folder";
    // A recording that runs holds its file.
    EXPECT_TRUE(RecordingTemporaryFile::abandoned(destination).isEmpty());

    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    // The same call returned nothing while the child ran. What has changed is that the process
    // holding the file is gone.
    const QStringList left = RecordingTemporaryFile::abandoned(destination);
    ASSERT_EQ(left.size(), 1);
    const auto frames = MediaProbe::decodedVideoFrames(left.front());
    ASSERT_TRUE(frames) << "the killed recording does not play";
    EXPECT_GE(*frames, 10);

    // The next start saves it where recordings go, and says so.
    std::vector<QString> history;
    RecordingSessionServices services;
    services.interruptedRecordings = [this] { return RecordingTemporaryFile::abandoned(destination); };
    services.saving.addToHistory = [&history](const QString& path) { history.push_back(path); };
    RecordingSession session(services);
    session.recoverInterruptedRecordings();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.saver().pendingRecoveries() == 0; }, 30000));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history.front().startsWith(destination + QLatin1Char('/')));
    // The count must equal the one taken before the recovery: saving may not drop a frame that
    // could be decoded.
    EXPECT_EQ(MediaProbe::decodedVideoFrames(history.front()), frames);
    EXPECT_TRUE(QDir(recordingFolder()).entryList(QDir::Files).isEmpty());
    ASSERT_TRUE(ToastWindow::current());
    EXPECT_EQ(ToastWindow::current()->message(),
        Localizer::string(QStringLiteral("recordingRecovered")).arg(SaveDestination::displayPath(destination)));
}

TEST_F(RecordingChildX11, AFileSizeLimitEndsTheRecordingAtOnceAndKeepsWhatWasWritten)
{
    constexpr rlim_t limit = 160 * 1024;
    // The modifier runs in the child between fork and exec, so the limit binds the recorder and
    // not the test. Setting the hard limit as well keeps the child from raising it again. It has
    // to be installed before the child starts.
    child.setChildProcessModifier([] {
        const rlimit size { limit, limit };
        ::setrlimit(RLIMIT_FSIZE, &size);
    });
    // Without the limit it would record for ten minutes.
    startChild({ QStringLiteral("600") });
    // The wait of 120 seconds is far shorter than the 600 the child was given, so an "ended" line
    // seen here cannot come from its own timer.
    const auto ended = waitForLine(QStringLiteral("ended "), 120000);
    ASSERT_TRUE(ended) << "the recording went on after the file was full";
    // The second part is the path, or "-" if there is none. The error text has spaces of its own,
    // hence at least three parts, and it is looked for in the whole line.
    const QStringList parts = ended->split(QLatin1Char(' '));
    ASSERT_GE(parts.size(), 3);
    const QString path = parts[1];
    EXPECT_TRUE(path.startsWith(recordingFolder() + QLatin1Char('/'))) << path.toStdString();
    EXPECT_TRUE(ended->contains(QStringLiteral("File too large"))) << ended->toStdString();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_LE(QFileInfo(path).size(), qint64(limit));
    const auto frames = MediaProbe::decodedVideoFrames(path);
    ASSERT_TRUE(frames) << "the recording cut by the limit does not play";
    EXPECT_GE(*frames, 1);
}

} // namespace
