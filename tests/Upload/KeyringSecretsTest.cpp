/*
 * Checks that saving an uploader configuration keeps its secret header field in the system keyring
 * and the endpoint in the settings, and that loading joins the two again. The test first reruns
 * itself inside a keyring session, then saves, inspects both stores, loads and clears.
 */
#include "Upload/ProviderConfigStore.h"

#include "Platform/Fakes/InMemoryKeychain.h"
#include "Platform/Linux/LibsecretKeychain.h"
#include "support/TestSupport.h"
#include "support/dbus/KeyringSession.h"

#include <gtest/gtest.h>

TEST(UploadSecretsInTheKeyring, SecretsReachTheSecretServiceAndNeverTheSettings)
{
    if (!TestSupport::insideKeyringSession()) {
        // The outer process only starts the nested run and returns; the checks below run inside
        // the session.
        TestSupport::rerunInsideKeyringSession();
        return;
    }
    TestSupport::ScopedDefaults defaults;
    auto owned = std::make_unique<LibsecretKeychain>();
    // Ownership moves to the shared slot on the next line, so this reference is kept for reading
    // the keyring directly.
    LibsecretKeychain& keychain = *owned;
    Keychain::setShared(std::move(owned));
    const ProviderConfig config { UploadProviderKind::custom,
        { { "endpoint", "https://u.example/up" }, { "headers", "Authorization: Bearer sk-live-1" } } };
    ASSERT_TRUE(ProviderConfigStore::save(config));
    const auto stored = defaults.db().dataForKey(ProviderConfigStore::configKey(UploadProviderKind::custom));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->contains("sk-live-1"));
    EXPECT_TRUE(stored->contains("u.example"));
    EXPECT_EQ(keychain.read(QStringLiteral("uploader.custom.headers")).value,
        QStringLiteral("Authorization: Bearer sk-live-1"));
    EXPECT_EQ(ProviderConfigStore::load(UploadProviderKind::custom)->fields.value("headers"),
        QStringLiteral("Authorization: Bearer sk-live-1"));
    ASSERT_TRUE(ProviderConfigStore::clear(UploadProviderKind::custom));
    EXPECT_EQ(keychain.read(QStringLiteral("uploader.custom.headers")).status, Keychain::ReadResult::Status::absent);
    // Later tests get an in-memory keychain; the reference above must not be used after this.
    Keychain::setShared(std::make_unique<InMemoryKeychain>());
}
