/*
 * Checks how the language of a text is detected and which language it is then translated into.
 * Detection looks at the scripts of the letters and at a recogniser's hypotheses, each a language
 * code with a confidence; the target follows from the detected language and the preferred one. The
 * first two tests call the resolver without naming a recogniser. The later ones pass a scripted
 * one, so that each threshold can be tested on both sides without depending on a real recogniser's
 * scores.
 */
#include "Platform/LanguageRecognizer.h"
#include "Translation/TranslationDirectionResolver.h"

#include <gtest/gtest.h>

using Language = TranslationLanguage;

TEST(TranslationDirection, DetectsScriptsAndLanguages)
{
    // One kana letter makes a whole English sentence Japanese, and kana also wins over Hangul when
    // both occur. Blank text, digits and punctuation give no language.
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
    // A text already in the preferred language needs another target: English, or Chinese when the
    // text is English itself.
    EXPECT_EQ(TranslationDirectionResolver::automaticTarget(chinese, Language::chinese), Language::english);
    EXPECT_EQ(TranslationDirectionResolver::automaticTarget(english, Language::english), Language::chinese);
    EXPECT_EQ(TranslationDirectionResolver::automaticTarget(english, Language::german), Language::german);
    EXPECT_EQ(
        TranslationDirectionResolver::automaticTarget(QStringLiteral("かな"), Language::japanese), Language::english);
    // With no language detected the preferred one stands.
    EXPECT_EQ(TranslationDirectionResolver::automaticTarget(QString(), Language::french), Language::french);
    // Codes are matched without regard to case, and the script part of a tag is dropped. A code
    // outside the table gives no value.
    EXPECT_EQ(TranslationDirectionResolver::translationLanguage(QStringLiteral("zh-Hant")), Language::chinese);
    EXPECT_EQ(TranslationDirectionResolver::translationLanguage(QStringLiteral("EN")), Language::english);
    EXPECT_FALSE(TranslationDirectionResolver::translationLanguage(QStringLiteral("nl")).has_value());
}

namespace {

// A recogniser that answers what the row says and remembers what it was asked.
class ScriptedRecognizer final : public LanguageRecognizer {
public:
    explicit ScriptedRecognizer(QList<Hypothesis> answer)
        : answer_(std::move(answer))
    {
    }
    QList<Hypothesis> hypotheses(const QString& text, int maxCount) const override
    {
        // The method is const, so the lists that record the calls have to be mutable.
        samples.append(text);
        maxCounts.append(maxCount);
        return answer_;
    }

    mutable QStringList samples;
    mutable QList<int> maxCounts;

private:
    QList<Hypothesis> answer_;
};

using Hypotheses = QList<LanguageRecognizer::Hypothesis>;

} // namespace

// The rules that weigh the recogniser's answer against the letters' scripts,
// with the recogniser's answer fixed by the row.
TEST(TranslationDirection, WeighsTheRecognisersAnswerAgainstTheScripts)
{
    const struct {
        // Shares are counted over letters alone. Three Han letters after 17 Latin ones make 3 of
        // 20, exactly 15 %; one more Latin letter makes 3 of 21, about 14 %, and the Chinese
        // answer is dropped. In "abcdefg Пры" 3 of 10 letters are Cyrillic, which meets 30 %;
        // counting the space would give 3 of 11 and miss it.
        const char* text;
        // The pairs 0.4 and 0.39 for Japanese, and 0.45 and 0.44 for Spanish, show that each limit
        // itself still counts. With French at 0.3 and German at 0.6 German is chosen, so being
        // listed first does not help an answer that is too weak.
        Hypotheses hypotheses;
        // Where the answer is unusable the script may still decide: uk, ne and as lead to Russian,
        // Hindi and Bengali through their letters. One Cyrillic letter among three passes 30 % but
        // not the minimum of two, so it gives no value.
        std::optional<Language> expected;
    } rows[] = {
        // Kana and Hangul decide before the recogniser is heard.
        { "Hello カ", { { "en", 0.99 } }, Language::japanese },
        { "Hello 한", { { "en", 0.99 } }, Language::korean },
        // No hypothesis: the scripts alone.
        { "中文", {}, Language::chinese },
        { "Привет", {}, Language::russian },
        { "1中", {}, Language::chinese },
        { "hello", {}, std::nullopt },
        // A Chinese hypothesis counts only where Han letters make 15 % or more.
        { "abcdefghijklmnopq中文字", { { "zh-Hans", 0.9 } }, Language::chinese },
        { "abcdefghijklmnopqr中文字", { { "zh-Hans", 0.9 } }, std::nullopt },
        { "中文 ab", { { "zh", 0.3 } }, Language::chinese },
        { "12345", { { "zh", 0.9 } }, std::nullopt },
        // Japanese over Han letters from 0.4 on; below it they read as Chinese.
        { "漢字", { { "ja", 0.4 } }, Language::japanese },
        { "漢字", { { "ja", 0.39 } }, Language::chinese },
        { "ab 漢", { { "ja", 0.9 } }, Language::japanese },
        // Any language of the table from 0.45 on.
        { "Hola amigos", { { "es", 0.45 } }, Language::spanish },
        { "Hola amigos", { { "es", 0.44 } }, std::nullopt },
        { "12345", { { "fr", 0.5 } }, Language::french },
        { "Hola amigos", { { "fr", 0.3 }, { "de", 0.6 } }, Language::german },
        { "Hola amigos", { { "nl", 0.9 } }, std::nullopt },
        // A script of the table that makes 30 % of the letters, at least two of them.
        { "Привет", { { "uk", 0.9 } }, Language::russian },
        { "abcdefg Пры", { { "xx", 0.9 } }, Language::russian },
        { "abcdefgh Пры", { { "xx", 0.9 } }, std::nullopt },
        { "ab П", { { "xx", 0.9 } }, std::nullopt },
        { "abcd مرحبا", { { "ru", 0.2 } }, Language::arabic },
        { "नमस्ते", { { "ne", 0.9 } }, Language::hindi },
        { "নমস্কার", { { "as", 0.9 } }, Language::bengali },
        // A weak English answer stands with two Latin letters.
        { "ok", { { "en", 0.2 } }, Language::english },
        { "a", { { "en", 0.2 } }, std::nullopt },
        { "ok", { { "fr", 0.2 } }, std::nullopt },
        // No Latin letter and some Han: Chinese.
        { "中!", { { "fr", 0.1 } }, Language::chinese },
    };
    for (const auto& row : rows) {
        // Each row gets a recogniser of its own, so no answer carries over.
        const ScriptedRecognizer recognizer(row.hypotheses);
        EXPECT_EQ(TranslationDirectionResolver::detectedLanguage(QString::fromUtf8(row.text), recognizer), row.expected)
            << row.text;
    }
}

TEST(TranslationDirection, AsksTheRecogniserForTwoHypothesesOfTheTrimmedStart)
{
    const ScriptedRecognizer recognizer({ { "en", 0.9 } });
    // Three blanks lead and two follow 1,500 letters. The sample must be 1,000 letters exactly, so
    // trimming comes before cutting: the other way round would leave 997.
    const QString text = QStringLiteral("  \n") + QString(1500, QLatin1Char('a')) + QStringLiteral(" \t");
    EXPECT_EQ(TranslationDirectionResolver::detectedLanguage(text, recognizer), Language::english);
    // One detection asks the recogniser once, and the line after next shows that it asks for two
    // hypotheses.
    ASSERT_EQ(recognizer.samples.size(), 1);
    EXPECT_EQ(recognizer.samples.first(), QString(1000, QLatin1Char('a')));
    EXPECT_EQ(recognizer.maxCounts, QList<int> { 2 });

    // What the text is written in decides where it goes.
    const struct {
        const char* code;
        Language preferred;
        Language expected;
    } targets[] = {
        { "de", Language::german, Language::english },
        { "en", Language::english, Language::chinese },
        { "en", Language::german, Language::german },
        { "xx", Language::german, Language::german },
    };
    for (const auto& row : targets) {
        // A confidence of 0.9 is well above the 0.45 a known language needs, so de and en are
        // accepted as they are.
        const ScriptedRecognizer answer({ { QString::fromLatin1(row.code), 0.9 } });
        EXPECT_EQ(TranslationDirectionResolver::automaticTarget(QStringLiteral("Guten Tag"), row.preferred, answer),
            row.expected)
            << row.code;
    }
}
