/*
 * Checks the OCR provider settings: which rows a provider shows, when its entries count as
 * complete, and where its values end up. The fixture puts an in-memory keychain and scoped
 * defaults in place; the tests type into the fields and read the status label. Because keychain
 * work finishes later, a test about storage selects a provider, waits with settled(), types,
 * triggers the save and waits again before it reads anything back.
 */
#include "Platform/Fakes/InMemoryKeychain.h"
#include "Platform/Keychain.h"
#include "Settings/OCRSettingsPane.h"
#include "Settings/PasteableTextField.h"
#include "Translation/OCRConfigStore.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString text(const char* key)
{
    return Localizer::string(QLatin1String(key));
}

class OCRSettingsPaneTest : public ::testing::Test {
protected:
    OCRSettingsPaneTest()
    {
        auto keychain = std::make_unique<InMemoryKeychain>();
        // setShared takes over the ownership, so this pointer is kept for later access and is
        // valid only as long as this keychain stays alive.
        keychain_ = keychain.get();
        Keychain::setShared(std::move(keychain));
    }

    // Clears the field before sending keys, so an empty value leaves it empty instead of
    // unchanged. The edits arrive as key events, as they would from a user, and not through
    // setText.
    static void type(PasteableTextField* field, const QString& value)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, value);
    }

    // The pane's keychain work runs off the main thread; its results come
    // back through the event loop.
    bool settled()
    {
        // Gives false if the pane is still busy when the wait runs out, so callers assert it.
        // Reading the store or typing earlier would race with the work still under way.
        return TestSupport::waitUntil([this] { return !pane_.isBusy(); }, 20000);
    }

    TestSupport::ScopedDefaults defaults_;
    InMemoryKeychain* keychain_ = nullptr;
    // Declared last, so it is built after the scoped defaults and destroyed before them.
    OCRSettingsPane pane_ { {} };
};

} // namespace

TEST_F(OCRSettingsPaneTest, TheLocalProviderNeedsNothing)
{
    EXPECT_EQ(pane_.kind(), OCRProviderKind::apple);
    for (const char* row : { "apiKey", "secretKey", "endpoint", "model", "region" }) {
        // isHidden reports the row's own state. isVisible would be false for every row here,
        // because the pane itself is not shown.
        EXPECT_TRUE(pane_.row(row)->isHidden()) << row;
    }
    EXPECT_EQ(pane_.descriptionLabel()->text(), text("ocrLocalDescription"));
    EXPECT_EQ(pane_.statusLabel()->text(), text("ocrSettingsSaved"));
}

TEST_F(OCRSettingsPaneTest, AnUnknownStoredProviderSelectsTheLocalOne)
{
    defaults_.db().setString(QStringLiteral("ocr.provider"), QStringLiteral("bogus"));
    // The fixture's pane_ was built before the bogus name was stored, so a second pane is needed
    // to see how it is read.
    OCRSettingsPane pane({});
    EXPECT_EQ(pane.kind(), OCRProviderKind::apple);
    EXPECT_EQ(pane.providerPopup()->currentIndex(), 0);
}

TEST_F(OCRSettingsPaneTest, EachProviderShowsAndChecksWhatItNeeds)
{
    pane_.selectProvider(2);
    // Providers are picked by popup position, so this pins position 2 to the expected one; the row
    // checks below make no sense for another.
    ASSERT_EQ(pane_.kind(), OCRProviderKind::tencent);
    EXPECT_EQ(Defaults::ocrProviderKind(), OCRProviderKind::tencent);
    EXPECT_EQ(pane_.rowLabel("apiKey")->text(), QStringLiteral("SecretId"));
    EXPECT_FALSE(pane_.row("region")->isHidden());
    EXPECT_EQ(pane_.field("region")->text(), QStringLiteral("ap-guangzhou"));
    type(pane_.field("apiKey"), QStringLiteral("id"));
    type(pane_.field("secretKey"), QStringLiteral("secret"));
    EXPECT_EQ(pane_.statusLabel()->text(), text("ocrSettingsSaved"));
    // The region came prefilled. Emptying it makes the configuration incomplete although both
    // secrets are typed.
    type(pane_.field("region"), QString());
    EXPECT_EQ(pane_.statusLabel()->text(), text("ocrConfigurationError"));

    pane_.selectProvider(6);
    ASSERT_EQ(pane_.kind(), OCRProviderKind::openAICompatible);
    EXPECT_FALSE(pane_.geometryLabel()->isHidden());
    EXPECT_EQ(pane_.statusLabel()->text(), text("ocrConfigurationError")) << "no model";
    type(pane_.field("model"), QStringLiteral("vision-1"));
    EXPECT_EQ(pane_.statusLabel()->text(), text("ocrSettingsSaved")) << "a key is optional";
    struct Case {
        const char* endpoint;
        const char* status;
    };
    // Plain http is refused for a remote host but accepted for the loopback host. A user name and
    // password inside the URL are refused even with https.
    for (const Case c : { Case { "http://example.com/v1/chat/completions", "ocrEndpointError" },
             Case { "http://127.0.0.1:11434/api/chat", "ocrSettingsSaved" },
             Case { "https://user:pw@example.com/v1", "ocrEndpointError" } }) {
        type(pane_.field("endpoint"), QLatin1String(c.endpoint));
        EXPECT_EQ(pane_.statusLabel()->text(), text(c.status)) << c.endpoint;
    }
}

TEST_F(OCRSettingsPaneTest, EditsAreStoredTrimmedAndEachProviderKeepsItsOwn)
{
    pane_.selectProvider(1);
    // Lets the work started by the switch finish first, so that its result cannot land on top of
    // the text typed next.
    ASSERT_TRUE(settled());
    type(pane_.field("apiKey"), QStringLiteral("  baidu-key  "));
    // Starts the pending save now; its keychain part still runs in the background, hence the
    // second wait.
    pane_.flushPendingSave();
    ASSERT_TRUE(settled());
    EXPECT_EQ(OCRConfigStore::load(OCRProviderKind::baidu).apiKey, QStringLiteral("baidu-key"));
    // Only the stored value is trimmed. The field keeps its spaces until the provider is loaded
    // again, which is why it reads without them after the later switch back.
    EXPECT_EQ(pane_.field("apiKey")->text(), QStringLiteral("  baidu-key  "));
    // The entry may be held as data or as a string, so both are tried. A missing entry becomes an
    // empty array, which cannot contain the key either.
    const QByteArray stored
        = defaults_.db()
              .dataForKey(QStringLiteral("ocr.baidu.config"))
              .value_or(defaults_.db().stringForKey(QStringLiteral("ocr.baidu.config")).value_or(QString()).toUtf8());
    EXPECT_FALSE(stored.contains("baidu-key")) << "the key lives in the keychain only";

    pane_.selectProvider(3);
    ASSERT_TRUE(settled());
    type(pane_.field("apiKey"), QStringLiteral("google-key"));
    // There is no flush before this switch: leaving the provider has to save the typed key by
    // itself, or the last check would not find it.
    pane_.selectProvider(1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(pane_.field("apiKey")->text(), QStringLiteral("baidu-key"));
    pane_.selectProvider(3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(pane_.field("apiKey")->text(), QStringLiteral("google-key")) << "stored on the switch";
}

TEST_F(OCRSettingsPaneTest, WithoutAKeyringTheSaveFailsVisiblyAndNothingIsWrittenElsewhere)
{
    pane_.selectProvider(3);
    ASSERT_TRUE(settled());
    // Locked only after the selection has settled, so the failure hits the save and not the load
    // before it.
    keychain_->setLocked(true);
    type(pane_.field("apiKey"), QStringLiteral("google-key"));
    pane_.flushPendingSave();
    ASSERT_TRUE(settled());
    EXPECT_EQ(pane_.statusLabel()->text(), text("ocrKeychainSaveFailed"));
    const auto raw = defaults_.db().object(QStringLiteral("ocr.google.config"));
    // Having no entry at all is fine too; what counts is that the key does not turn up in the
    // settings when the keychain refuses it. An entry that is neither data nor text would make
    // std::get throw and fail the test.
    if (raw) {
        const QByteArray bytes
            = std::holds_alternative<QByteArray>(*raw) ? std::get<QByteArray>(*raw) : std::get<QString>(*raw).toUtf8();
        EXPECT_FALSE(bytes.contains("google-key"));
    }
}
