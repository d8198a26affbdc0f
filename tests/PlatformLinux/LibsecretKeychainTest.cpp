#include "Platform/Linux/LibsecretKeychain.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr const char* kInsideSession = "VISTEL_KEYCHAIN_TEST_SESSION";

// Runs this test again inside a private session bus whose Secret Service is a
// gnome-keyring with an unlocked login keyring in a temporary home.
void runInsidePrivateSession()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("run")));
    QFile::setPermissions(
        home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QString::fromLatin1(kInsideSession), QStringLiteral("1"));
    QProcess session;
    session.setProcessEnvironment(environment);
    session.setProcessChannelMode(QProcess::MergedChannels);
    const QString filter = QStringLiteral("--gtest_filter=")
        + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
        + QStringLiteral(".*");
    session.start(QStringLiteral("dbus-run-session"),
        { QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("printf secret | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 77; "
                           "exec \"$0\" \"$1\""),
            QCoreApplication::applicationFilePath(), filter });
    ASSERT_TRUE(session.waitForFinished(120000));
    const QByteArray output = session.readAll();
    if (session.exitCode() == 77) {
        GTEST_SKIP() << "gnome-keyring could not start here";
    }
    EXPECT_EQ(session.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ]")) << output.toStdString();
}

} // namespace

TEST(LibsecretKeychain, StoresReadsReplacesAndRemovesItems)
{
    if (qEnvironmentVariable(kInsideSession) != QLatin1String("1")) {
        runInsidePrivateSession();
        return;
    }
    LibsecretKeychain keychain;
    const QString account = QStringLiteral("translation.openai.apiKey");
    EXPECT_EQ(keychain.read(account).status, Keychain::ReadResult::Status::absent);
    ASSERT_TRUE(keychain.write(account, QStringLiteral("sk-first")));
    ASSERT_TRUE(keychain.write(QStringLiteral("ocr.baidu.apiKey"), QStringLiteral("密钥 ü")));
    ASSERT_TRUE(keychain.write(account, QStringLiteral("sk-second")));
    const Keychain::ReadResult read = keychain.read(account);
    EXPECT_EQ(read.status, Keychain::ReadResult::Status::value);
    EXPECT_EQ(read.value, QStringLiteral("sk-second"));
    EXPECT_EQ(keychain.read(QStringLiteral("ocr.baidu.apiKey")).value, QStringLiteral("密钥 ü"));
    EXPECT_TRUE(keychain.remove(account));
    EXPECT_EQ(keychain.read(account).status, Keychain::ReadResult::Status::absent);
    EXPECT_TRUE(keychain.remove(account));
    EXPECT_EQ(keychain.read(QStringLiteral("ocr.baidu.apiKey")).value, QStringLiteral("密钥 ü"));
}

TEST(LibsecretKeychainWithoutService, ReportsAnErrorNotAnAbsentItem)
{
    if (qEnvironmentVariable(kInsideSession) == QLatin1String("1")) {
        GTEST_SKIP() << "runs outside the private session only";
    }
    // A session bus address where nothing listens: no Secret Service at all.
    QTemporaryDir dir;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("none")).toUtf8());
    LibsecretKeychain keychain;
    EXPECT_EQ(keychain.read(QStringLiteral("ocr.google.apiKey")).status, Keychain::ReadResult::Status::error);
    EXPECT_FALSE(keychain.write(QStringLiteral("ocr.google.apiKey"), QStringLiteral("k")));
}
