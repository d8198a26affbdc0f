/*
 * Saves, loads and queries provider configurations through the static ProviderConfigStore, then
 * looks at the stored JSON and the keychain items directly to see which part landed where. The
 * fixture installs an in-memory keychain as the shared one and counts change notifications. Later
 * tests swap in a keychain that counts calls on and off the main thread: the plain queries must
 * answer from the settings, while the asynchronous read for an upload goes to the keychain. What
 * that read finds changes later answers of the plain queries, so the order of calls in those tests
 * matters.
 */
#include "Upload/ProviderConfigStore.h"

#include "Platform/Fakes/InMemoryKeychain.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"
#include "support/ThreadWatchingKeychain.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ProviderConfigStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ownership moves into Keychain, so the raw pointer is taken before the move. Whoever
        // installs another keychain must repoint keychain_ as well, as useWatchedKeychain() does.
        auto keychain = std::make_unique<InMemoryKeychain>();
        keychain_ = keychain.get();
        Keychain::setShared(std::move(keychain));
        // The callback captures this, so the token is held by the fixture and goes away together
        // with the counter it increments.
        token_ = NotificationCenter::defaultCenter().addObserver(
            NotificationNames::uploadProvidersDidChange, [this] { ++notifications_; });
    }

    QJsonObject storedJson(UploadProviderKind kind)
    {
        // A missing entry is read as empty text, which parses to no document and so to an empty
        // object. A check that a field is absent therefore also holds when nothing is stored at
        // all; the tests pair it with a check of something present.
        return QJsonDocument::fromJson(defaults_.db().dataForKey(ProviderConfigStore::configKey(kind)).value_or(""))
            .object();
    }

    // A new keychain, empty, that counts where it is called from.
    TestSupport::ThreadWatchingKeychain& useWatchedKeychain()
    {
        auto inner = std::make_unique<InMemoryKeychain>();
        // keychain_ points at the inner store, not at the wrapper. What a test arranges or
        // inspects through keychain_ bypasses the watcher and does not count as a call of the
        // store.
        keychain_ = inner.get();
        auto watched = std::make_unique<TestSupport::ThreadWatchingKeychain>(std::move(inner));
        TestSupport::ThreadWatchingKeychain& watching = *watched;
        Keychain::setShared(std::move(watched));
        return watching;
    }

    // What an upload gets, read off the main thread as the upload does.
    std::variant<ProviderConfigStore::UploadTarget, QString> readDefaultForUpload()
    {
        // Stays empty until the callback has run, which tells "not answered yet" apart from both
        // kinds of answer.
        std::optional<std::variant<ProviderConfigStore::UploadTarget, QString>> outcome;
        QObject context;
        ProviderConfigStore::defaultReadyForUploadAsync(
            &context, [&](std::variant<ProviderConfigStore::UploadTarget, QString> ready) { outcome = ready; });
        EXPECT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }, 20000));
        // After a timeout the caller gets the text "no answer". It matches neither an upload
        // target nor one of the localized refusals, so the checks that follow fail visibly.
        return outcome.value_or(QStringLiteral("no answer"));
    }

    static ProviderConfig complete(UploadProviderKind kind)
    {
        ProviderConfig config { kind, {} };
        // Fills just the required keys, each with "v", so a provider's secret is "v" too and can
        // be recognised later. The endpoint is the exception: it gets a full address instead of
        // the placeholder.
        for (const QString& key : UploadProviderKinds::requiredKeys(kind)) {
            config.fields.insert(
                key, key == QLatin1String("endpoint") ? QStringLiteral("https://u.example/x") : QStringLiteral("v"));
        }
        return config;
    }

    TestSupport::ScopedDefaults defaults_;
    InMemoryKeychain* keychain_ = nullptr;
    std::unique_ptr<NotificationCenter::ObserverToken> token_;
    int notifications_ = 0;
};

} // namespace

TEST_F(ProviderConfigStoreTest, SecretsLiveOnlyInTheKeychain)
{
    // The padding is deliberate: " AKIA \n" must be stored as "AKIA", and a path of two blanks
    // trims to nothing and is left out instead of being stored as empty text.
    ProviderConfig config { UploadProviderKind::s3,
        { { "accessKeyId", " AKIA \n" }, { "secretAccessKey", " s3cr3t " }, { "bucket", "shots" },
            { "region", "eu-west-1" }, { "path", "  " } } };
    ASSERT_TRUE(ProviderConfigStore::save(config));
    // One save is one notification, although it writes both the settings and the keychain.
    EXPECT_EQ(notifications_, 1);
    const QJsonObject stored = storedJson(UploadProviderKind::s3);
    EXPECT_EQ(stored.value("accessKeyId").toString(), QStringLiteral("AKIA"));
    EXPECT_FALSE(stored.contains("secretAccessKey"));
    EXPECT_FALSE(stored.contains("path"));
    EXPECT_EQ(keychain_->items().value("uploader.s3.secretAccessKey"), QStringLiteral("s3cr3t"));
    const auto loaded = ProviderConfigStore::load(UploadProviderKind::s3);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->fields.value("secretAccessKey"), QStringLiteral("s3cr3t"));
    EXPECT_TRUE(ProviderConfigStore::isUsable(UploadProviderKind::s3));

    // Saving replaces the whole configuration. A secret that is no longer among the fields must be
    // deleted from the keychain, or the next load would bring it back.
    config.fields.remove(QStringLiteral("secretAccessKey"));
    ASSERT_TRUE(ProviderConfigStore::save(config));
    EXPECT_FALSE(keychain_->items().contains("uploader.s3.secretAccessKey"));
    // A complete configuration goes in first, so that clear() has both a settings entry and a
    // keychain item to remove. As s3 is the one provider saved here, the keychain must end up
    // empty.
    ASSERT_TRUE(ProviderConfigStore::save(complete(UploadProviderKind::s3)));
    ASSERT_TRUE(ProviderConfigStore::clear(UploadProviderKind::s3));
    EXPECT_FALSE(ProviderConfigStore::load(UploadProviderKind::s3));
    EXPECT_TRUE(keychain_->items().isEmpty());
}

TEST_F(ProviderConfigStoreTest, LegacySecretMovesToTheKeychainAtOnce)
{
    // Written straight into the settings, with the secret in plain JSON beside the other fields, a
    // state that save() does not produce.
    const QJsonObject legacy { { "accessKey", "ak" }, { "secretKey", "legacy" }, { "bucket", "b" }, { "domain", "d" } };
    defaults_.db().setData(ProviderConfigStore::configKey(UploadProviderKind::qiniu), QJsonDocument(legacy).toJson());
    // The load does the move itself: it returns the secret, writes it to the keychain and takes it
    // out of the JSON.
    const auto loaded = ProviderConfigStore::load(UploadProviderKind::qiniu);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->fields.value("secretKey"), QStringLiteral("legacy"));
    EXPECT_EQ(keychain_->items().value("uploader.qiniu.secretKey"), QStringLiteral("legacy"));
    EXPECT_FALSE(storedJson(UploadProviderKind::qiniu).contains("secretKey"));
    // The JSON no longer holds the secret, so this second load can get it from nowhere but the
    // keychain.
    EXPECT_EQ(
        ProviderConfigStore::load(UploadProviderKind::qiniu)->fields.value("secretKey"), QStringLiteral("legacy"));
}

TEST_F(ProviderConfigStoreTest, ALockedKeychainIsReportedAndLosesNothing)
{
    const QJsonObject legacy { { "secretId", "id" }, { "secretKey", "old" }, { "bucket", "b" }, { "region", "r" } };
    defaults_.db().setData(ProviderConfigStore::configKey(UploadProviderKind::tencent), QJsonDocument(legacy).toJson());
    // With the keychain locked the move cannot be finished. The copy in the settings is then the
    // only one, so it must stay until a keychain write has succeeded.
    keychain_->setLocked(true);
    // loadChecked() gives the error and the configuration side by side, so a caller can still show
    // the other fields while reporting the keychain.
    const ProviderConfigStore::Loaded loaded = ProviderConfigStore::loadChecked(UploadProviderKind::tencent);
    EXPECT_TRUE(loaded.keychainError);
    ASSERT_TRUE(loaded.config);
    EXPECT_TRUE(storedJson(UploadProviderKind::tencent).contains("secretKey"));

    ProviderConfig edited = *loaded.config;
    edited.fields[QStringLiteral("secretKey")] = QStringLiteral("new");
    // A save that cannot store the secret must change nothing: the settings keep "old".
    EXPECT_FALSE(ProviderConfigStore::save(edited));
    EXPECT_EQ(storedJson(UploadProviderKind::tencent).value("secretKey").toString(), QStringLiteral("old"));
    // Searches the whole JSON text instead of one field, so the new secret may not turn up under
    // another key either.
    EXPECT_FALSE(QJsonDocument(storedJson(UploadProviderKind::tencent)).toJson().contains("new"));

    keychain_->setLocked(false);
    // The same edit passes once the keychain opens. The old secret leaves the settings in the same
    // step, and the keychain gets "new", not the value waiting there to be moved.
    ASSERT_TRUE(ProviderConfigStore::save(edited));
    EXPECT_FALSE(storedJson(UploadProviderKind::tencent).contains("secretKey"));
    EXPECT_EQ(keychain_->items().value("uploader.tencent.secretKey"), QStringLiteral("new"));
}

TEST_F(ProviderConfigStoreTest, EnabledUsableAndDefaultFollowTheStoredState)
{
    EXPECT_FALSE(ProviderConfigStore::isEnabled(UploadProviderKind::r2));
    EXPECT_FALSE(ProviderConfigStore::defaultUploadProviderKind());
    // No default is chosen and no flag is set by hand, so a complete save is enough to enable a
    // provider, and the default comes from the fallback order.
    for (const UploadProviderKind kind : allCases<UploadProviderKind>()) {
        ASSERT_TRUE(ProviderConfigStore::save(complete(kind)));
    }
    EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), UploadProviderKind::tencent);

    // The fallback order: tencent, qiniu, aliyun, s3, r2, custom.
    const std::vector<UploadProviderKind> order = allCases<UploadProviderKind>();
    // Each turn switches one provider off and expects the next: without tencent it is qiniu, and
    // so on. The loop stops one short, so custom is still enabled afterwards.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        ProviderConfigStore::setEnabled(false, order[i]);
        EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), order[i + 1]);
    }
    ProviderConfigStore::setEnabled(true, UploadProviderKind::qiniu);
    // None of these stored choices can be honoured: "nothing" names no provider, and r2 and aliyun
    // were switched off above. Of the two still enabled, qiniu comes before custom and is the
    // answer.
    for (const char* stored : { "R2", "nothing", "aliyun" }) {
        defaults_.db().setString(QStringLiteral("uploader.defaultKind"), QString::fromLatin1(stored));
        EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), UploadProviderKind::qiniu) << stored;
    }
    // A usable choice beats the order: custom is last in it, yet wins over qiniu.
    ProviderConfigStore::setDefaultUploadProviderKind(UploadProviderKind::custom);
    EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), UploadProviderKind::custom);

    // A required field emptied since: enabled, but no longer usable.
    ProviderConfig incomplete = complete(UploadProviderKind::custom);
    incomplete.fields.clear();
    incomplete.fields.insert(QStringLiteral("fileField"), QStringLiteral("f"));
    ASSERT_TRUE(ProviderConfigStore::save(incomplete));
    // The flag is set outright, so that the missing fields are the one thing that can make custom
    // unusable. It is still the stored choice, but is passed over for qiniu.
    ProviderConfigStore::setEnabled(true, UploadProviderKind::custom);
    EXPECT_TRUE(ProviderConfigStore::isEnabled(UploadProviderKind::custom));
    EXPECT_FALSE(ProviderConfigStore::isUsable(UploadProviderKind::custom));
    EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), UploadProviderKind::qiniu);

    // A member that is not text makes the configuration unreadable.
    defaults_.db().setData(ProviderConfigStore::configKey(UploadProviderKind::qiniu), R"({"accessKey":1})");
    // The flag set by setEnabled(true) goes as well, which leaves isEnabled() nothing but the
    // unreadable configuration to go by. With custom incomplete and the other four switched off,
    // no default remains.
    defaults_.db().remove(ProviderConfigStore::enabledKey(UploadProviderKind::qiniu));
    EXPECT_FALSE(ProviderConfigStore::load(UploadProviderKind::qiniu));
    EXPECT_FALSE(ProviderConfigStore::isEnabled(UploadProviderKind::qiniu));
    EXPECT_FALSE(ProviderConfigStore::defaultUploadProviderKind());

    // Choosing no default removes the key instead of storing an empty value, and still tells
    // observers exactly once.
    const int before = notifications_;
    ProviderConfigStore::setDefaultUploadProviderKind(std::nullopt);
    EXPECT_FALSE(defaults_.db().contains(QStringLiteral("uploader.defaultKind")));
    EXPECT_EQ(notifications_, before + 1);
}

// Tencent is the chosen default and comes first; qiniu is complete beside it.
// Each case leaves tencent's secret out of the keychain in another way.
TEST_F(ProviderConfigStoreTest, AProviderWithoutItsSecretIsNotUsableAndTheNextOneIsUsed)
{
    const auto tencent = UploadProviderKind::tencent;
    const QString tencentSecret = ProviderConfigStore::keychainAccount(tencent, QStringLiteral("secretKey"));
    // Goes into the settings without save(), so nothing there records whether a secret was ever
    // stored.
    const QJsonObject withoutSecret { { "secretId", "id" }, { "bucket", "b" }, { "region", "r" } };
    struct Case {
        const char* what;
        // Returns void because the ASSERT macros need that. A failed ASSERT in here leaves the
        // lambda alone, and the case carries on.
        std::function<void()> arrange;
        // The settings alone tell, before any keychain read.
        bool knownWithoutARead;
    };
    const Case cases[] = {
        { "saved with an empty secret",
            [&] {
                ProviderConfig config = complete(tencent);
                // Two blanks trim to an empty secret, so the save itself can record that there is
                // none.
                config.fields[QStringLiteral("secretKey")] = QStringLiteral("  ");
                ASSERT_TRUE(ProviderConfigStore::save(config));
            },
            true },
        { "keyring item removed behind its back",
            [&] {
                ASSERT_TRUE(ProviderConfigStore::save(complete(tencent)));
                // Removed through the inner store, so the settings still describe a provider that
                // has its secret.
                ASSERT_TRUE(keychain_->remove(tencentSecret));
            },
            false },
        { "settings file from another machine",
            [&] {
                ASSERT_TRUE(ProviderConfigStore::save(complete(tencent)));
                // Copied before the swap, because useWatchedKeychain() points keychain_ at the
                // new, empty keychain.
                const QHash<QString, QString> items = keychain_->items();
                useWatchedKeychain();
                for (auto it = items.begin(); it != items.end(); ++it) {
                    // Everything but tencent's secret goes over, so that qiniu stays complete and
                    // can take its place.
                    if (it.key() != tencentSecret) {
                        ASSERT_TRUE(keychain_->write(it.key(), it.value()));
                    }
                }
            },
            false },
        { "settings of an earlier version, keyring reset",
            [&] {
                defaults_.db().setData(ProviderConfigStore::configKey(tencent), QJsonDocument(withoutSecret).toJson());
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::ScopedDefaults fresh;
        useWatchedKeychain();
        ASSERT_TRUE(ProviderConfigStore::save(complete(UploadProviderKind::qiniu)));
        c.arrange();
        ProviderConfigStore::setDefaultUploadProviderKind(tencent);
        // The keychain of this machine, which the arrangement may have replaced.
        TestSupport::ThreadWatchingKeychain& keychain
            = dynamic_cast<TestSupport::ThreadWatchingKeychain&>(Keychain::shared());
        // Reset after the arrangement, whose saves may use the keychain too. From here the counts
        // cover the queries and the upload's read.
        keychain.onMainThread = 0;
        keychain.elsewhere = 0;

        // Before a read the store assumes the secret is there unless the settings say otherwise.
        // In the first case tencent is already out and qiniu is the default; in the other three
        // tencent still counts as usable.
        EXPECT_EQ(ProviderConfigStore::isUsable(tencent), !c.knownWithoutARead);
        EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(),
            c.knownWithoutARead ? UploadProviderKind::qiniu : tencent);
        const int notified = notifications_;

        // This read discovers the missing secret and moves on to qiniu within the same call, so
        // the upload gets a target instead of an error.
        const auto ready = readDefaultForUpload();
        ASSERT_TRUE(std::holds_alternative<ProviderConfigStore::UploadTarget>(ready))
            << std::get<QString>(ready).toStdString();
        const auto& target = std::get<ProviderConfigStore::UploadTarget>(ready);
        EXPECT_EQ(target.kind, UploadProviderKind::qiniu);
        EXPECT_EQ(target.config.fields.value("secretKey"), QStringLiteral("v"));
        // The finding is remembered: the same query that may have said yes above now says no,
        // without a read on the main thread.
        EXPECT_FALSE(ProviderConfigStore::isUsable(tencent));
        EXPECT_EQ(ProviderConfigStore::usableKinds(), std::vector { UploadProviderKind::qiniu });
        EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), UploadProviderKind::qiniu);
        if (!c.knownWithoutARead) {
            // The settings pane and the editor learn of it.
            EXPECT_TRUE(TestSupport::waitUntil([&] { return notifications_ > notified; }));
        }
        // No keychain call on the main thread, from the queries or from the upload. The count
        // elsewhere shows that a read really took place, so the zero means something.
        EXPECT_EQ(keychain.onMainThread, 0);
        EXPECT_GT(keychain.elsewhere, 0);

        // The secret saved again: tencent is usable and the default once more.
        ASSERT_TRUE(ProviderConfigStore::save(complete(tencent)));
        EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), tencent);
    }

    // With no other provider, the upload is told there is none.
    TestSupport::ScopedDefaults fresh;
    useWatchedKeychain();
    ASSERT_TRUE(ProviderConfigStore::save(complete(tencent)));
    ASSERT_TRUE(keychain_->remove(tencentSecret));
    const auto ready = readDefaultForUpload();
    ASSERT_TRUE(std::holds_alternative<QString>(ready));
    EXPECT_EQ(std::get<QString>(ready), Localizer::string(QStringLiteral("uploadNoProvider")));
    EXPECT_FALSE(ProviderConfigStore::defaultUploadProviderKind());
}

// What the settings alone cannot tell is taken as it was before anything was
// recorded; a locked keyring marks nothing and its refusal stands.
TEST_F(ProviderConfigStoreTest, AHeldSecretOrALockedKeyringKeepsTheProviderUsable)
{
    const auto tencent = UploadProviderKind::tencent;
    useWatchedKeychain();
    ASSERT_TRUE(ProviderConfigStore::save(complete(UploadProviderKind::qiniu)));

    // An earlier version's settings whose secret the keyring holds.
    const QJsonObject withoutSecret { { "secretId", "id" }, { "bucket", "b" }, { "region", "r" } };
    defaults_.db().setData(ProviderConfigStore::configKey(tencent), QJsonDocument(withoutSecret).toJson());
    // Written directly to the keychain, so the settings still cannot tell. The provider counts as
    // usable before the read, and the read confirms it.
    ASSERT_TRUE(keychain_->write(ProviderConfigStore::keychainAccount(tencent, "secretKey"), QStringLiteral("k")));
    EXPECT_TRUE(ProviderConfigStore::isUsable(tencent));
    auto ready = readDefaultForUpload();
    ASSERT_TRUE(std::holds_alternative<ProviderConfigStore::UploadTarget>(ready));
    EXPECT_EQ(std::get<ProviderConfigStore::UploadTarget>(ready).kind, tencent);
    EXPECT_TRUE(ProviderConfigStore::isUsable(tencent));

    keychain_->setLocked(true);
    // A locked keychain is not a missing secret. The upload gets the keychain message although
    // qiniu is complete beside it, and does not quietly switch providers.
    ready = readDefaultForUpload();
    ASSERT_TRUE(std::holds_alternative<QString>(ready));
    EXPECT_EQ(std::get<QString>(ready), Localizer::string(QStringLiteral("uploadKeychainUnavailable")));
    // The refused read must leave no mark, or tencent would stay excluded after the keychain is
    // unlocked.
    EXPECT_TRUE(ProviderConfigStore::isUsable(tencent));
    EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), tencent);
}
