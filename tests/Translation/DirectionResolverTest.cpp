#include "Translation/TranslationDirectionResolver.h"

#include <gtest/gtest.h>

using Language = TranslationLanguage;

TEST(TranslationDirection, DetectsScriptsAndLanguages)
{
    const struct {
        const char* text;
        std::optional<Language> expected;
    } rows[] = {
        { "", std::nullopt },
        { " \n\t", std::nullopt },
        { "This is plainly English text with a single カ in it", Language::japanese },
        { "日本語のテキストです", Language::japanese },
        { "한국어 문장입니다", Language::korean },
        { "カ and 한", Language::japanese },
        { "中文", Language::chinese },
        { "这是一个中文句子，用来测试语言识别。", Language::chinese },
        { "Привет", Language::russian },
        { "Привет, как у тебя дела сегодня?", Language::russian },
        { "The quick brown fox jumps over the lazy dog and keeps running.", Language::english },
        { "12345 !!! ---", std::nullopt },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TranslationDirectionResolver::detectedLanguage(QString::fromUtf8(row.text)), row.expected)
            << row.text;
    }
}

TEST(TranslationDirection, ChoosesTheTarget)
{
    const QString chinese = QStringLiteral("这是一个中文句子，用来测试语言识别。");
    const QString english = QStringLiteral("The quick brown fox jumps over the lazy dog and keeps running.");
    EXPECT_EQ(TranslationDirectionResolver::automaticTarget(chinese, Language::chinese), Language::english);
    EXPECT_EQ(TranslationDirectionResolver::automaticTarget(english, Language::english), Language::chinese);
    EXPECT_EQ(TranslationDirectionResolver::automaticTarget(english, Language::german), Language::german);
    EXPECT_EQ(
        TranslationDirectionResolver::automaticTarget(QStringLiteral("かな"), Language::japanese), Language::english);
    EXPECT_EQ(TranslationDirectionResolver::automaticTarget(QString(), Language::french), Language::french);
    EXPECT_EQ(TranslationDirectionResolver::translationLanguage(QStringLiteral("zh-Hant")), Language::chinese);
    EXPECT_EQ(TranslationDirectionResolver::translationLanguage(QStringLiteral("EN")), Language::english);
    EXPECT_FALSE(TranslationDirectionResolver::translationLanguage(QStringLiteral("nl")).has_value());
}
