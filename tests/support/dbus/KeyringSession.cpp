/*
 * Runs the current test suite again in a child process that has its own D-Bus session and an
 * unlocked gnome-keyring. A marker in the child's environment tells the two sides apart. A test
 * has to ask insideKeyringSession() before it calls for the rerun, or each child would start
 * another. The outer test then passes, fails or skips by the child's exit code and output.
 */
#include "support/dbus/KeyringSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace TestSupport {

namespace {

constexpr const char* insideMarker = "VISTEL_KEYCHAIN_TEST_SESSION";

} // namespace

QString currentSuiteFilter()
{
    // Works only while a test is running, since there is no current test info otherwise. A suite
    // named Foo gives --gtest_filter=Foo.*.
    return QStringLiteral("--gtest_filter=")
        + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
        + QStringLiteral(".*");
}

bool insideKeyringSession()
{
    return qEnvironmentVariable(insideMarker) == QLatin1String("1");
}

void rerunInsideKeyringSession()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    }
    // The keyring writes its files under this folder, not in the user's home, and they go with it
    // at the end.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("run")));
    QFile::setPermissions(
        home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QString::fromLatin1(insideMarker), QStringLiteral("1"));
    QProcess session;
    session.setProcessEnvironment(environment);
    session.setProcessChannelMode(QProcess::MergedChannels);
    const QString filter = currentSuiteFilter();
    // The test program and filter reach the script as $0 and $1, so their characters need no
    // escaping in it. exec makes the exit code the test program's own, while 77 marks a keyring
    // that did not start. The exported bus address lets the child's main keep this bus, which it
    // would otherwise disable.
    session.start(QStringLiteral("dbus-run-session"),
        { QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("printf secret | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 77; "
                           "export VISTEL_TEST_SESSION_BUS=\"$DBUS_SESSION_BUS_ADDRESS\"; exec \"$0\" \"$1\""),
            QCoreApplication::applicationFilePath(), filter });
    ASSERT_TRUE(session.waitForFinished(120000));
    const QByteArray output = session.readAll();
    if (session.exitCode() == 77) {
        GTEST_SKIP() << "gnome-keyring could not start here";
    }
    EXPECT_EQ(session.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ]")) << output.toStdString();
}

} // namespace TestSupport
