/*
 * Checks the keychain against a real secret service in a private session, and then with no service
 * at all. The two tests need opposite surroundings, so each first asks whether it is inside that
 * session.
 */
#include "Platform/Linux/LibsecretKeychain.h"
#include "support/dbus/KeyringSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(LibsecretKeychain, StoresReadsReplacesAndRemovesItems)
{
    // The outer run starts the test again inside the session and ends here; the inner run does the
    // work below.
    if (!TestSupport::insideKeyringSession()) {
        TestSupport::rerunInsideKeyringSession();
        return;
    }
    LibsecretKeychain keychain;
    const QString account = QStringLiteral("translation.openai.apiKey");
    EXPECT_EQ(keychain.read(account).status, Keychain::ReadResult::Status::absent);
    ASSERT_TRUE(keychain.write(account, QStringLiteral("sk-first")));
    ASSERT_TRUE(keychain.write(QStringLiteral("ocr.baidu.apiKey"), QStringLiteral("密钥 ü")));
    // A second write to the same account must replace the first value, not add an item beside it.
    ASSERT_TRUE(keychain.write(account, QStringLiteral("sk-second")));
    const Keychain::ReadResult read = keychain.read(account);
    EXPECT_EQ(read.status, Keychain::ReadResult::Status::value);
    EXPECT_EQ(read.value, QStringLiteral("sk-second"));
    EXPECT_EQ(keychain.read(QStringLiteral("ocr.baidu.apiKey")).value, QStringLiteral("密钥 ü"));
    EXPECT_TRUE(keychain.remove(account));
    EXPECT_EQ(keychain.read(account).status, Keychain::ReadResult::Status::absent);
    // Removing an item that is already gone counts as success.
    EXPECT_TRUE(keychain.remove(account));
    EXPECT_EQ(keychain.read(QStringLiteral("ocr.baidu.apiKey")).value, QStringLiteral("密钥 ü"));
}

TEST(LibsecretKeychainWithoutService, ReportsAnErrorNotAnAbsentItem)
{
    if (TestSupport::insideKeyringSession()) {
        GTEST_SKIP() << "runs outside the private session only";
    }
    // A session bus address where nothing listens: no Secret Service at all.
    QTemporaryDir dir;
    // Set before the keychain is made, so that it cannot reach the real session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("none")).toUtf8());
    LibsecretKeychain keychain;
    EXPECT_EQ(keychain.read(QStringLiteral("ocr.google.apiKey")).status, Keychain::ReadResult::Status::error);
    EXPECT_FALSE(keychain.write(QStringLiteral("ocr.google.apiKey"), QStringLiteral("k")));
}
