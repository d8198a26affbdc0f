/*
 * Starts the real launcher on an install that holds a damaged update journal and checks that it
 * refuses to go on. The fixture builds a labelled install in a temporary folder, puts the real
 * launcher into it and works out where the journal belongs; the test writes the journal, starts
 * the launcher and answers its alert with xdotool. Two traces tell whether anything happened: the
 * marker file that a started program writes, and a snapshot of the install.
 */
#include "Platform/InstallSwap.h"
#include "support/update/LabelledInstall.h"
#include "support/update/ReleaseArchive.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ReleaseArchive::readFile;

// An install whose update was cut short, started from the desktop: the real
// launcher in bin/ beside stand-in programs that write their labels when
// they start.
class InterruptedUpdateLauncherX11 : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that function, so it has to
        // be checked before going on.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(startWindowManager());
        prefix = root.filePath(QStringLiteral("prefix"));
        marker = root.filePath(QStringLiteral("started"));
        ASSERT_TRUE(LabelledInstall::makeLabelledInstall(prefix, "old", marker, false));
        ASSERT_NO_FATAL_FAILURE(LabelledInstall::installRealLauncher(prefix));
        journal = prefix + QStringLiteral("/bin/") + QLatin1String(InstallSwap::journalName);
    }

    void TearDown() override
    {
        // A test that stops early can leave the launcher waiting at its alert; it is ended before
        // the desktop goes away.
        if (launcher.state() != QProcess::NotRunning) {
            launcher.kill();
            launcher.waitForFinished();
        }
        X11DesktopTest::TearDown();
    }

    // The assertion inside only returns from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        launcher.setProcessEnvironment(environment);
        launcher.start(prefix + QStringLiteral("/bin/vistel"), {});
        ASSERT_TRUE(launcher.waitForStarted(10000));
    }

    QTemporaryDir root;
    QString prefix;
    QString marker;
    QString journal;
    QProcess launcher;
};

// A journal with a garbage line or cut short cannot say which files are old
// and which new: nothing of the install starts, and the user is told why in
// an alert, not only on standard error.
TEST_F(InterruptedUpdateLauncherX11, ADamagedJournalStartsNothingAndSaysWhyInAnAlert)
{
    // The first journal has its end line but garbage among the entries; the second stops before
    // any end line.
    const QByteArray journals[] = {
        "vistel-update-journal 2\nphase swap\no bin/vistel\n#@!garbage\no libexec/vistel/vistel-app\nend 1 2\n",
        "vistel-update-journal 2\nphase swap\no bin/vistel\n",
    };
    for (const QByteArray& damaged : journals) {
        SCOPED_TRACE(damaged.toStdString());
        ASSERT_TRUE(ReleaseArchive::writeFile(journal, damaged));
        // Taken after the journal is written, so that writing it does not count as a change.
        const auto before = LabelledInstall::snapshot(prefix);
        ASSERT_NO_FATAL_FAILURE(start());
        QStringList alerts;
        // An early exit also ends the wait, so that failure shows at once with the launcher's
        // error output.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                alerts = visibleWindowsNamed(QStringLiteral("^vistel$"));
                return !alerts.isEmpty() || launcher.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_EQ(alerts.size(), 1) << launcher.readAllStandardError().toStdString();
        EXPECT_FALSE(QFile::exists(marker)) << "started: " << readFile(marker).toStdString();
        EXPECT_EQ(launcher.state(), QProcess::Running) << "the alert waits for the user";

        // With --sync, xdotool returns once the window is active, so the Return key goes to the
        // alert.
        xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), alerts.front() });
        xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
        ASSERT_TRUE(launcher.waitForFinished(30000));
        EXPECT_EQ(launcher.exitCode(), 1);
        const QString said = QString::fromUtf8(launcher.readAllStandardError());
        EXPECT_TRUE(said.contains(journal)) << said.toStdString();
        // Checked again because dismissing the alert must not let the start go ahead.
        EXPECT_FALSE(QFile::exists(marker)) << "started: " << readFile(marker).toStdString();
        EXPECT_EQ(LabelledInstall::snapshot(prefix), before) << "the install was touched";
    }
}

} // namespace
