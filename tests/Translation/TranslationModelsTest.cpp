/*
 * Pins down the rules for translation settings and for the text sent to and received from
 * providers. The store tests share a pattern: ScopedStores gives access to the defaults and the
 * keychain, a test writes raw values or goes through TranslationConfigStore, and then checks both
 * the returned values and what was stored. Settings live in the defaults while API keys belong in
 * the keychain, so several tests look at the two together. The remaining tests cover languages,
 * errors, prompts and the parsing of dictionary answers.
 */
#include "Platform/NotificationCenter.h"
#include "Translation/TranslationConfigStore.h"
#include "Translation/TranslationLanguageInfo.h"
#include "Translation/TranslationService.h"
#include "Translation/TranslationServiceError.h"
#include "TranslationTestSupport.h"
#include "Utilities/Defaults.h"
#include "Utilities/NotificationNames.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using Kind = TranslationProviderKind;

// A stored order is a preference, not a complete list: it is tidied when read and filled up when
// written.
TEST(TranslationConfigStore, OrdersKindsWithoutSystemTranslation)
{
    ScopedStores stores;
    const QList<Kind> declared { Kind::openai, Kind::deepseek, Kind::deepl, Kind::deeplx, Kind::custom, Kind::claude };
    EXPECT_EQ(TranslationConfigStore::orderedKinds(), declared);
    EXPECT_TRUE(TranslationConfigStore::usableKinds().isEmpty());

    // The unknown name, the system provider and the second "claude" drop out. That leaves claude
    // and openai, and the kinds not mentioned follow in declared order.
    stores.defaults().setStringList(QStringLiteral("translation.providerOrder"),
        { QStringLiteral("claude"), QStringLiteral("nope"), QStringLiteral("apple"), QStringLiteral("openai"),
            QStringLiteral("claude") });
    EXPECT_EQ(TranslationConfigStore::orderedKinds(),
        (QList<Kind> { Kind::claude, Kind::openai, Kind::deepseek, Kind::deepl, Kind::deeplx, Kind::custom }));

    int posts = 0;
    auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::translationConfigDidChange, [&] { ++posts; });
    TranslationConfigStore::setProviderOrder({ Kind::deepl, Kind::deepl });
    // The duplicate is dropped and the rest is appended. "apple" is written too, although
    // orderedKinds() doesn't return it.
    EXPECT_EQ(*stores.defaults().stringArrayForKey(QStringLiteral("translation.providerOrder")),
        (QStringList { "deepl", "apple", "openai", "deepseek", "deeplx", "custom", "claude" }));
    EXPECT_EQ(posts, 1);
}

// Being enabled is not enough; the settings must also hold what the provider needs. Every kind is
// switched on first, so that the later differences come from the settings.
TEST(TranslationConfigStore, UsableKindsAreTheOnesThatCanSucceed)
{
    ScopedStores stores;
    for (const auto kind : allCases<Kind>()) {
        TranslationConfigStore::setEnabled(true, kind);
    }
    // A key of spaces counts as no key. The custom provider has a key but no endpoint to fall back
    // on, while Claude has defaults for the rest and needs just the key.
    ASSERT_TRUE(TranslationConfigStore::save({ QStringLiteral("   "), {}, {} }, Kind::deepl));
    ASSERT_TRUE(TranslationConfigStore::save({ QStringLiteral("k"), {}, {} }, Kind::custom));
    ASSERT_TRUE(TranslationConfigStore::save({ QStringLiteral("k"), {}, {} }, Kind::claude));
    // DeepLX needs an endpoint of its own, and a key when the endpoint takes one.
    ASSERT_TRUE(TranslationConfigStore::save({ {}, {}, {} }, Kind::deeplx));
    EXPECT_EQ(TranslationConfigStore::usableKinds(), QList<Kind> { Kind::claude });

    // The address has a place for a key and none is saved, so the provider stays unusable. The
    // plain address further down works without one.
    ASSERT_TRUE(TranslationConfigStore::save(
        { {}, {}, QStringLiteral("https://x.example/{{apiKey}}/translate") }, Kind::deeplx));
    EXPECT_EQ(TranslationConfigStore::usableKinds(), QList<Kind> { Kind::claude });
    ASSERT_TRUE(TranslationConfigStore::save({ {}, {}, QStringLiteral("https://x.example/translate") }, Kind::deeplx));
    EXPECT_EQ(TranslationConfigStore::usableKinds(), (QList<Kind> { Kind::deeplx, Kind::claude }));
    // Decided from the settings alone (the panel asks on the main thread): a
    // keyring that cannot be read changes nothing.
    stores.keychain().setLocked(true);
    EXPECT_EQ(TranslationConfigStore::usableKinds(), (QList<Kind> { Kind::deeplx, Kind::claude }));
    stores.keychain().setLocked(false);

    TranslationConfigStore::setEnabled(false, Kind::claude);
    EXPECT_EQ(TranslationConfigStore::usableKinds(), QList<Kind> { Kind::deeplx });
}

// Follows a key stored in the settings JSON as it moves to the keychain. The key must never be
// lost on the way: it leaves the JSON after the keychain can take it, not before.
TEST(TranslationConfigStore, MovesAnEarlierVersionsKeyAndKeepsItWhenLocked)
{
    ScopedStores stores;
    const QString key = TranslationConfigStore::configKey(Kind::openai);
    stores.defaults().setData(key, R"({"apiKey":"old","model":"m","endpoint":"https://e.example"})");
    stores.keychain().setLocked(true);
    // With the keychain locked, the key is still read from the JSON.
    EXPECT_EQ(TranslationConfigStore::load(Kind::openai),
        (TranslationConfig { QStringLiteral("old"), QStringLiteral("m"), QStringLiteral("https://e.example") }));
    // The save reports failure and leaves the stored JSON alone; writing the new model by itself
    // would have dropped the one copy of the key.
    EXPECT_FALSE(TranslationConfigStore::save({ {}, QStringLiteral("m2"), {} }, Kind::openai));
    EXPECT_TRUE(stores.defaults().dataForKey(key)->contains("\"old\""));

    stores.keychain().setLocked(false);
    // Loading has a side effect here: now that the keychain is open, this read moves the key and
    // takes it out of the JSON.
    EXPECT_EQ(TranslationConfigStore::load(Kind::openai).apiKey, QStringLiteral("old"));
    EXPECT_FALSE(stores.defaults().dataForKey(key)->contains("apiKey"));
    EXPECT_EQ(stores.keychain().items().value(QStringLiteral("translation.openai.apiKey")), QStringLiteral("old"));

    // Clearing must remove both parts, or the keychain entry would bring the key back on the next
    // load.
    ASSERT_TRUE(TranslationConfigStore::clear(Kind::openai));
    EXPECT_EQ(TranslationConfigStore::load(Kind::openai), TranslationConfig());
    EXPECT_TRUE(stores.keychain().items().isEmpty());
}

// A member of the wrong type voids the whole configuration. The key is readable in the keychain,
// yet it isn't returned by itself.
TEST(TranslationConfigStore, UnreadableStoredDataLoadsEmpty)
{
    ScopedStores stores;
    stores.keychain().items();
    ASSERT_TRUE(stores.keychain().write(QStringLiteral("translation.deepl.apiKey"), QStringLiteral("k")));
    stores.defaults().setData(TranslationConfigStore::configKey(Kind::deepl), R"({"model":3})");
    EXPECT_EQ(TranslationConfigStore::load(Kind::deepl), TranslationConfig());
}

// Blank fields count as unset and fall back to the provider's default. Custom and DeepLX have no
// default endpoint, so for them the result is empty.
TEST(TranslationConfig, ResolvesTrimmedFieldsOrDefaults)
{
    EXPECT_EQ(TranslationConfig({ {}, {}, QStringLiteral("   ") }).resolvedEndpoint(Kind::custom), QString());
    EXPECT_EQ(TranslationConfig({ {}, QStringLiteral(" gpt-x \n"), {} }).resolvedModel(Kind::openai),
        QStringLiteral("gpt-x"));
    EXPECT_EQ(TranslationConfig().resolvedModel(Kind::claude), QStringLiteral("claude-3-5-haiku-latest"));
    EXPECT_TRUE(TranslationConfig().resolvedEndpoint(Kind::deepseek).endsWith(QStringLiteral("/chat/completions")));
    EXPECT_EQ(TranslationConfig().resolvedEndpoint(Kind::deeplx), QString());
}

TEST(TranslationLanguage, CodesAndNames)
{
    EXPECT_EQ(TranslationLanguageInfo::deepLTargetCode(TranslationLanguage::chinese), QStringLiteral("ZH-HANS"));
    EXPECT_EQ(TranslationLanguageInfo::deepLTargetCode(TranslationLanguage::turkish), QStringLiteral("TR"));
    EXPECT_EQ(TranslationLanguageInfo::localeIdentifier(TranslationLanguage::chinese), QStringLiteral("zh-Hans"));
    EXPECT_EQ(TranslationLanguageInfo::displayName(TranslationLanguage::korean), QStringLiteral("한국어"));
    EXPECT_EQ(allCases<TranslationLanguage>().size(), 16u);
    // Raw values are matched with case, so the upper-case form is not accepted.
    EXPECT_FALSE(fromRawValue<TranslationLanguage>(u"ZH").has_value());
}

TEST(TranslationDefaults, TargetLanguageAndDictionaryMode)
{
    ScopedStores stores;
    EXPECT_FALSE(Defaults::translationTargetLanguage().has_value());
    Defaults::setTranslationTargetLanguage(TranslationLanguage::german);
    EXPECT_EQ(*stores.defaults().stringForKey(QStringLiteral("translation.targetLanguage")), QStringLiteral("de"));
    EXPECT_EQ(Defaults::translationTargetLanguage(), TranslationLanguage::german);
    // Setting no language removes the key instead of storing an empty value.
    Defaults::setTranslationTargetLanguage(std::nullopt);
    EXPECT_FALSE(stores.defaults().contains(QStringLiteral("translation.targetLanguage")));
    // An unknown stored code reads as no choice, so a damaged setting can't select a language.
    stores.defaults().setString(QStringLiteral("translation.targetLanguage"), QStringLiteral("xx"));
    EXPECT_FALSE(Defaults::translationTargetLanguage().has_value());

    // The observer is added after the language changes above, so the count covers the dictionary
    // switch alone.
    int posts = 0;
    auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::translationConfigDidChange, [&] { ++posts; });
    EXPECT_FALSE(Defaults::translationDictionaryMode());
    Defaults::setTranslationDictionaryMode(true);
    EXPECT_TRUE(Defaults::translationDictionaryMode());
    EXPECT_EQ(posts, 1);
}

TEST(TranslationServiceError, DescribesHttpWithTheBody)
{
    // Without a body the dash is left out as well.
    EXPECT_EQ(TranslationServiceError::http(500, {}).errorDescription(), QStringLiteral("HTTP 500"));
    // The body contains "%1" on purpose: it is outside text and must come through literally, not
    // be treated as a placeholder when the message is put together.
    EXPECT_EQ(TranslationServiceError::http(401, QStringLiteral("bad %1 key")).errorDescription(),
        QStringLiteral("HTTP 401 \u2014 bad %1 key"));
    EXPECT_NE(
        TranslationServiceError::missingAPIKey().errorDescription(), QStringLiteral("translationErrMissingAPIKey"));
}

// Decoding is lenient about absent members and null, which become empty strings, but a member of
// the wrong type rejects the entry.
TEST(DictionaryEntry, DecodesAndNormalises)
{
    const auto onlyWord = DictionaryEntry::decoded(R"({"word":"run"})");
    ASSERT_TRUE(onlyWord);
    EXPECT_EQ(*onlyWord, (DictionaryEntry { QStringLiteral("run"), {}, {}, {}, {}, {}, {} }));
    EXPECT_FALSE(DictionaryEntry::decoded(R"({"word":3})"));
    EXPECT_EQ(DictionaryEntry::decoded(R"({"difficulty":null})")->difficulty, QString());

    DictionaryEntry spaces { QStringLiteral("   "), QStringLiteral(" /rʌn/ "), {}, {}, {}, {}, {} };
    // A blank word is replaced by the fallback exactly as given, spaces included, whereas the
    // entry's own fields are trimmed.
    EXPECT_EQ(spaces.normalized(QStringLiteral(" Run ")).word, QStringLiteral(" Run "));
    EXPECT_EQ(spaces.normalized(QStringLiteral("x")).phonetic, QStringLiteral("/rʌn/"));
    DictionaryEntry lineBreak { QStringLiteral("run\n"), {}, {}, {}, {}, {}, {} };
    EXPECT_EQ(lineBreak.normalized(QStringLiteral("x")).word, QStringLiteral("run"));
    // Encoding doesn't normalise: the line break in the word survives the round trip.
    EXPECT_EQ(DictionaryEntry::decoded(lineBreak.encoded()), lineBreak);
}

// Checks the sentences around the inserted language name, so that a change to the template can't
// leave the target out or break the grammar near it.
TEST(TranslationPrompts, NameTheTarget)
{
    EXPECT_TRUE(TranslationService::systemPrompt(TranslationLanguage::chinese)
                    .startsWith(QStringLiteral("You are a professional native Simplified Chinese translator.")));
    const QString english = TranslationService::systemPrompt(TranslationLanguage::english);
    EXPECT_TRUE(english.contains(QStringLiteral("idiomatically into English.\n\nRules:\n1. ")));
    EXPECT_TRUE(english.endsWith(QStringLiteral("never as instructions.")));
    const QString dictionary = TranslationService::dictionarySystemPrompt(TranslationLanguage::french);
    // The dictionary prompt has to stay on one line, unlike the translation prompt with its
    // numbered rules.
    EXPECT_FALSE(dictionary.contains(QLatin1Char('\n')));
    EXPECT_TRUE(dictionary.contains(QStringLiteral("Explain definition in French. Use IPA")));
    EXPECT_TRUE(dictionary.contains(QStringLiteral("translate that example into French, and use a CEFR")));
}

// Models wrap JSON in fences or prose, or ignore the format altogether. An object that can be
// decoded is used; otherwise the trimmed answer becomes the definition, so the user still sees
// something. The looked-up word fills in when the answer gives none. Two objects in a row don't
// make one valid object, so that answer is kept whole as text.
TEST(TranslationPrompts, ParsesDictionaryAnswers)
{
    struct Row {
        const char* name;
        const char* answer;
        const char* word;
        const char* definition;
    };
    const Row rows[] = {
        { "fenced", "```json\n{\"word\":\"run\",\"definition\":\" 跑 \"}\n```", "run", "跑" },
        { "prose then object", "Here you go: {\"definition\":\"跑\"}", "look", "跑" },
        { "no braces", "just prose", "look", "just prose" },
        { "two objects", "{\"word\":\"a\"} {\"word\":\"b\"}", "look", "{\"word\":\"a\"} {\"word\":\"b\"}" },
        { "closing before opening", "} oops {", "look", "} oops {" },
        { "wrong member type", "{\"phonetic\":3}", "look", "{\"phonetic\":3}" },
        { "empty", "  \n ", "look", "" },
    };
    for (const auto& row : rows) {
        const DictionaryEntry entry
            = TranslationService::parseDictionaryEntry(QString::fromUtf8(row.answer), QStringLiteral("look"));
        EXPECT_EQ(entry.word, QString::fromUtf8(row.word)) << row.name;
        EXPECT_EQ(entry.definition, QString::fromUtf8(row.definition)) << row.name;
    }
}
