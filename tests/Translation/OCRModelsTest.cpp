/*
 * These tests pin down how recognized text is assembled, which settings each provider kind
 * accepts, and how those settings are stored. Validation is observed through exceptions, which a
 * helper turns into comparable error cases. The store tests go through static load and save calls,
 * then inspect the settings data and the keychain held by a ScopedStores object. Secrets belong in
 * the keychain and everything else in the settings data, and loading can itself move a secret from
 * one to the other.
 */
#include "Translation/OCRConfigStore.h"
#include "Translation/OCRProviderError.h"
#include "Translation/RecognizedText.h"
#include "TranslationTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Turns the thrown error into a value that a table row can compare; nullopt means validation
// passed. Exceptions of other types are not caught here, so they fail the calling test instead of
// counting as a validation result.
std::optional<OCRProviderError::Case> validationFailure(const OCRProviderConfig& config, OCRProviderKind kind)
{
    try {
        config.validate(kind);
        return std::nullopt;
    } catch (const OCRProviderError& error) {
        return error.errorCase();
    }
}

// Arguments follow the field order of the struct. Leaving out the region gives a usable one, while
// passing {} explicitly makes it empty, and the tencent rows below depend on that difference.
OCRProviderConfig config(QString apiKey, QString secretKey = {}, QString endpoint = {}, QString model = {},
    QString region = QStringLiteral("ap-guangzhou"))
{
    return { apiKey, secretKey, endpoint, model, region };
}

} // namespace

TEST(OCRResult, BuildsAndTrimsItsText)
{
    const RecognizedTextLine a { QStringLiteral("a"), QRectF(0, 0.5, 0.1, 0.1), {} };
    // This line sits higher than the other (y 0.2 against 0.5) yet is passed second, so the
    // expected "a\nb" shows that lines are joined in list order and not sorted by position.
    const RecognizedTextLine b { QStringLiteral("b"), QRectF(0, 0.2, 0.1, 0.1), {} };
    EXPECT_EQ(OCRResult(std::nullopt, {}, OCRProviderKind::apple).text, QString());
    EXPECT_EQ(OCRResult(std::nullopt, { a, b }, OCRProviderKind::apple).text, QStringLiteral("a\nb"));
    EXPECT_EQ(OCRResult(QStringLiteral(" x \n"), {}, OCRProviderKind::google).text, QStringLiteral("x"));
    // An empty string is not the same as nullopt: text that is present but empty is kept, and the
    // lines are not used to rebuild it.
    EXPECT_EQ(OCRResult(QString(), { a }, OCRProviderKind::apple).text, QString());
}

TEST(OCRProviderConfig, ValidatesWhatEachKindNeeds)
{
    using Case = OCRProviderError::Case;
    const auto https = QStringLiteral("https://vision.example.com/analyze");
    struct Row {
        OCRProviderKind kind;
        OCRProviderConfig config;
        std::optional<Case> failure;
    };
    // Some rows differ in a single field to isolate one rule: tencent with "k" and "s" fails only
    // when the region is empty. Google accepts an ftp endpoint, so its endpoint is not checked.
    // The openAICompatible row with both a bad URL and no model expects configuration, so the
    // missing model wins over the endpoint error. With a model set, an empty endpoint is fine for
    // openAICompatible and ollama.
    const Row rows[] = {
        { OCRProviderKind::apple, config({}, {}, {}, {}, {}), std::nullopt },
        { OCRProviderKind::baidu, config("k"), Case::configuration },
        { OCRProviderKind::baidu, config("k", "s"), std::nullopt },
        { OCRProviderKind::tencent, config("k", "s", {}, {}, {}), Case::configuration },
        { OCRProviderKind::tencent, config("k", "s"), std::nullopt },
        { OCRProviderKind::google, config("k", {}, "ftp://whatever"), std::nullopt },
        { OCRProviderKind::google, config({}), Case::configuration },
        { OCRProviderKind::ocrSpace, config("k"), std::nullopt },
        { OCRProviderKind::azure, config("k"), Case::endpoint },
        { OCRProviderKind::azure, config("k", {}, https), std::nullopt },
        { OCRProviderKind::azure, config({}, {}, https), Case::configuration },
        { OCRProviderKind::openAICompatible, config({}, {}, {}, "m"), std::nullopt },
        { OCRProviderKind::openAICompatible, config({}, {}, "not a url", {}), Case::configuration },
        { OCRProviderKind::ollama, config({}, {}, {}, "m"), std::nullopt },
        { OCRProviderKind::ollama, config({}, {}, "http://192.168.1.5:11434/api/chat", "m"), Case::endpoint },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(validationFailure(row.config, row.kind), row.failure) << rawValue(row.kind).toStdString();
    }
}

TEST(OCRProviderConfig, AcceptsHttpsAndLoopbackHttpOnly)
{
    const std::pair<const char*, bool> rows[] = {
        { "https://api.example.com/v1?x=1", true },
        { "http://LOCALHOST:8080/api", true },
        { "http://127.0.0.1/x", true },
        { "http://[::1]:11434/api/chat", true },
        { "http://127.0.0.2/x", false },
        { "http://example.com/x", false },
        { "https://user@example.com/", false },
        { "https://user:pw@example.com/", false },
        { "https://example.com/#part", false },
        { "https:///nohost", false },
        { "ftp://example.com/", false },
        { "", false },
    };
    for (const auto& [text, accepted] : rows) {
        bool ok = true;
        try {
            // The returned URL is ignored, because acceptance here means only that nothing was
            // thrown.
            OCRProviderConfig::validatedURL(QString::fromLatin1(text));
        } catch (const OCRProviderError& error) {
            ok = false;
            EXPECT_EQ(error.errorCase(), OCRProviderError::Case::endpoint);
        }
        EXPECT_EQ(ok, accepted) << text;
    }
}

TEST(OCRProviderError, DescribesTheStatusAndServiceCode)
{
    // Only the ending is compared, so the wording before the status can change without breaking
    // the test.
    EXPECT_TRUE(OCRProviderError::http(429).errorDescription().endsWith(QStringLiteral(" HTTP 429")));
    EXPECT_TRUE(OCRProviderError::service(QStringLiteral("110")).errorDescription().endsWith(QStringLiteral(" 110")));
    EXPECT_NE(OCRProviderError::timeout().errorDescription(), QStringLiteral("ocrTimeoutError"));
}

TEST(OCRConfigStore, LoadsDefaultsAndTrimmedSavedValues)
{
    // Must exist before the first load or save, since those static calls take no store argument
    // and the test can only inspect them through this object.
    ScopedStores stores;
    const OCRProviderConfig fresh = OCRConfigStore::load(OCRProviderKind::tencent);
    EXPECT_EQ(fresh, OCRProviderConfig());
    // The default region comes from the struct itself, so a provider with nothing saved still has
    // one.
    EXPECT_EQ(fresh.region, QStringLiteral("ap-guangzhou"));

    ASSERT_TRUE(OCRConfigStore::save(
        config(" key ", "\tsecret\n", " https://x.example.com ", " m ", " eu "), OCRProviderKind::tencent));
    EXPECT_EQ(
        OCRConfigStore::load(OCRProviderKind::tencent), config("key", "secret", "https://x.example.com", "m", "eu"));
    // Secrets live only in the keychain.
    const QByteArray stored = *stores.defaults().dataForKey(QStringLiteral("ocr.tencent.config"));
    EXPECT_EQ(OCRProviderConfig::decoded(stored)->apiKey, QString());
    // The saved value was "\tsecret\n", so trimming has already happened by the time the keychain
    // item is written.
    EXPECT_EQ(stores.keychain().items().value(QStringLiteral("ocr.tencent.secretKey")), QStringLiteral("secret"));

    // Clearing a secret removes its item.
    ASSERT_TRUE(OCRConfigStore::save(config("key", "", {}, {}, "eu"), OCRProviderKind::tencent));
    EXPECT_FALSE(stores.keychain().items().contains(QStringLiteral("ocr.tencent.secretKey")));
}

TEST(OCRConfigStore, StoredJsonMissingAKeyLoadsAsDefault)
{
    ScopedStores stores;
    // The JSON has no region. The result is a complete default config, not a merge, so the stored
    // endpoint and model are not picked up either.
    stores.defaults().setData(QStringLiteral("ocr.azure.config"),
        R"({"apiKey":"","secretKey":"","endpoint":"https://e.example.com","model":"m"})");
    EXPECT_EQ(OCRConfigStore::load(OCRProviderKind::azure), OCRProviderConfig());
}

TEST(OCRConfigStore, MovesSettingsFileSecretsIntoTheKeychain)
{
    ScopedStores stores;
    // Writes plaintext secrets straight into the settings data, because save would have put them
    // in the keychain.
    stores.defaults().setData(
        QStringLiteral("ocr.baidu.config"), config("old-key", "old-secret", {}, {}, "ap-guangzhou").encoded());
    const OCRProviderConfig loaded = OCRConfigStore::load(OCRProviderKind::baidu);
    EXPECT_EQ(loaded.apiKey, QStringLiteral("old-key"));
    EXPECT_EQ(loaded.secretKey, QStringLiteral("old-secret"));
    EXPECT_EQ(stores.keychain().items().value(QStringLiteral("ocr.baidu.apiKey")), QStringLiteral("old-key"));
    // Read again after the load, which must have rewritten the data with blank secrets as well as
    // filling the keychain.
    const auto file = OCRProviderConfig::decoded(*stores.defaults().dataForKey(QStringLiteral("ocr.baidu.config")));
    EXPECT_EQ(file->apiKey, QString());
    EXPECT_EQ(file->secretKey, QString());
}

TEST(OCRConfigStore, ALockedKeychainWipesNothingAndGetsNoPlaintext)
{
    ScopedStores stores;
    ASSERT_TRUE(OCRConfigStore::save(config("real-key", "real-secret"), OCRProviderKind::baidu));
    stores.keychain().setLocked(true);

    // The locked keychain hides the secrets; saving what was loaded must not
    // delete them, and a new secret is refused rather than written to the file.
    const OCRProviderConfig loaded = OCRConfigStore::load(OCRProviderKind::baidu);
    // An empty key here means unreadable, not cleared, which is why saving this config must fail
    // instead of deleting the items.
    EXPECT_EQ(loaded.apiKey, QString());
    EXPECT_FALSE(OCRConfigStore::save(loaded, OCRProviderKind::baidu));
    EXPECT_FALSE(OCRConfigStore::save(config("new-key", "new-secret"), OCRProviderKind::baidu));
    // The shared prefix "new-" covers both the refused key and the refused secret in one check.
    EXPECT_FALSE(stores.defaults().dataForKey(QStringLiteral("ocr.baidu.config"))->contains("new-"));

    stores.keychain().setLocked(false);
    // Getting both old secrets back proves that neither failed save touched the keychain items.
    EXPECT_EQ(OCRConfigStore::load(OCRProviderKind::baidu), config("real-key", "real-secret"));
}

TEST(OCRConfigStore, ALockedKeychainKeepsAnEarlierVersionsSecretInTheFile)
{
    ScopedStores stores;
    stores.defaults().setData(QStringLiteral("ocr.google.config"), config("legacy").encoded());
    stores.keychain().setLocked(true);
    // Here the secret is still in the settings data, so a locked keychain does not hide it and
    // load returns it from there.
    EXPECT_EQ(OCRConfigStore::load(OCRProviderKind::google).apiKey, QStringLiteral("legacy"));
    EXPECT_FALSE(OCRConfigStore::save(config("legacy"), OCRProviderKind::google));
    stores.keychain().setLocked(false);
    // The refused save must have left the plaintext in place, as it is the only copy until this
    // load, with the keychain open again, moves it over.
    EXPECT_EQ(OCRConfigStore::load(OCRProviderKind::google).apiKey, QStringLiteral("legacy"));
    EXPECT_EQ(stores.keychain().items().value(QStringLiteral("ocr.google.apiKey")), QStringLiteral("legacy"));
}
