/*
 * Guesses the language of a text and picks a translation target that differs from it.
 * ScriptProfile counts letters by script in a sample of the text, and detectedLanguage weighs
 * those counts against the recognizer's hypotheses in a fixed order of checks, where the first
 * match wins. automaticTarget then compares the result with the preferred language. Nothing is
 * kept between calls apart from the shared recognizer.
 */
#include "Translation/TranslationDirectionResolver.h"

#include "Platform/LanguageRecognizer.h"
#include "Translation/TextMeasures.h"

#include <map>

namespace {

bool inRange(char32_t c, char32_t lo, char32_t hi)
{
    return c >= lo && c <= hi;
}

// Letters (Unicode categories L and M) and Han scalars of a sample, by script.
struct ScriptProfile {
    qint64 letterCount = 0;
    qint64 latinCount = 0;
    qint64 hanCount = 0;
    qint64 kanaCount = 0;
    qint64 hangulCount = 0;
    // Ordered by the enumeration, so that ties break the same way every time.
    std::map<TranslationLanguage, qint64> nonLatinCounts;

    // Walks Unicode code points rather than UTF-16 units, so a character outside the basic plane
    // counts once. Marks count as letters, which matters for scripts such as Devanagari, whose
    // vowel signs are marks. Han characters raise both hanCount and letterCount but belong to no
    // branch below, so they lower the share of every other script.
    explicit ScriptProfile(const QString& text)
    {
        for (const char32_t c : text.toUcs4()) {
            if (inRange(c, 0x3400, 0x4DBF) || inRange(c, 0x4E00, 0x9FFF) || inRange(c, 0xF900, 0xFAFF)) {
                ++hanCount;
            }
            if (!QChar::isLetter(c) && !QChar::isMark(c)) {
                continue;
            }
            ++letterCount;
            if (inRange(c, 0x41, 0x5A) || inRange(c, 0x61, 0x7A) || inRange(c, 0xC0, 0x24F)) {
                ++latinCount;
            } else if (inRange(c, 0x3040, 0x30FF) || inRange(c, 0x31F0, 0x31FF)) {
                ++kanaCount;
            } else if (inRange(c, 0xAC00, 0xD7AF) || inRange(c, 0x1100, 0x11FF)) {
                ++hangulCount;
            } else if (inRange(c, 0x600, 0x6FF)) {
                ++nonLatinCounts[TranslationLanguage::arabic];
            } else if (inRange(c, 0x400, 0x4FF)) {
                ++nonLatinCounts[TranslationLanguage::russian];
            } else if (inRange(c, 0x980, 0x9FF)) {
                ++nonLatinCounts[TranslationLanguage::bengali];
            } else if (inRange(c, 0x900, 0x97F)) {
                ++nonLatinCounts[TranslationLanguage::hindi];
            }
        }
    }

    // Gives the most frequent of the four scripts in the map, if it has at least 2 letters and 30%
    // of all letters. With 4 Cyrillic letters out of 10 the share is 0.4 and Russian is returned;
    // with 2 out of 8 it is 0.25 and nothing is.
    std::optional<TranslationLanguage> dominantNonLatinLanguage() const
    {
        const std::pair<const TranslationLanguage, qint64>* best = nullptr;
        for (const auto& entry : nonLatinCounts) {
            if (!best || entry.second > best->second) {
                best = &entry;
            }
        }
        if (!best || best->second < 2 || letterCount <= 0) {
            return std::nullopt;
        }
        if (double(best->second) / double(letterCount) >= 0.3) {
            return best->first;
        }
        return std::nullopt;
    }
};

} // namespace

namespace TranslationDirectionResolver {

TranslationLanguage automaticTarget(const QString& text, TranslationLanguage preferredTarget)
{
    return automaticTarget(text, preferredTarget, LanguageRecognizer::shared());
}

TranslationLanguage automaticTarget(
    const QString& text, TranslationLanguage preferredTarget, const LanguageRecognizer& recognizer)
{
    const auto detected = detectedLanguage(text, recognizer);
    // An undetected language is an empty optional and equals no target, so the preferred target
    // then stands.
    if (detected == preferredTarget) {
        return preferredTarget == TranslationLanguage::english ? TranslationLanguage::chinese
                                                               : TranslationLanguage::english;
    }
    return preferredTarget;
}

std::optional<TranslationLanguage> translationLanguage(const QString& code)
{
    const QString lower = code.toLower();
    // The prefix test folds regional and script variants such as "zh-Hant" into the one Chinese
    // value; other codes must match a raw value whole.
    if (lower.startsWith(QLatin1String("zh"))) {
        return TranslationLanguage::chinese;
    }
    return fromRawValue<TranslationLanguage>(lower);
}

std::optional<TranslationLanguage> detectedLanguage(const QString& text)
{
    return detectedLanguage(text, LanguageRecognizer::shared());
}

std::optional<TranslationLanguage> detectedLanguage(const QString& text, const LanguageRecognizer& recognizer)
{
    const QString sample = TextMeasures::leadingCharacters(text.trimmed(), 1000);
    if (sample.isEmpty()) {
        return std::nullopt;
    }
    const ScriptProfile profile(sample);
    // Kana is tested before Han because Japanese text mixes both; a single kana letter decides,
    // whatever the rest of the sample holds.
    if (profile.kanaCount > 0) {
        return TranslationLanguage::japanese;
    }
    if (profile.hangulCount > 0) {
        return TranslationLanguage::korean;
    }
    // 2 Han characters beside 10 Latin letters give 2/12, about 0.17, and pass; beside 12 Latin
    // letters they give 2/14, about 0.14, and fail. In the second case Chinese hypotheses are
    // dropped, so a few quoted characters don't make a text Chinese.
    const bool hanShareHigh = profile.letterCount > 0 && double(profile.hanCount) / double(profile.letterCount) >= 0.15;
    QList<LanguageRecognizer::Hypothesis> hypotheses = recognizer.hypotheses(sample, 2);
    if (!hanShareHigh) {
        hypotheses.removeIf([](const auto& h) { return h.code.toLower().startsWith(QLatin1String("zh")); });
    }
    const bool chineseByScript = profile.hanCount >= 2 && hanShareHigh;
    const bool onlyHan = profile.latinCount == 0 && profile.hanCount >= 1;
    if (hypotheses.isEmpty()) {
        if (chineseByScript) {
            return TranslationLanguage::chinese;
        }
        if (const auto dominant = profile.dominantNonLatinLanguage()) {
            return dominant;
        }
        // Catches a lone Han character without Latin letters, which is too short for
        // chineseByScript.
        return onlyHan ? std::optional(TranslationLanguage::chinese) : std::nullopt;
    }
    const LanguageRecognizer::Hypothesis* best = &hypotheses.first();
    for (const auto& h : hypotheses) {
        if (h.probability > best->probability) {
            best = &h;
        }
    }
    const double p = best->probability;
    const auto candidate = translationLanguage(best->code);
    if (candidate == TranslationLanguage::chinese) {
        return TranslationLanguage::chinese;
    }
    // Japanese written without kana looks like Chinese by script, so this check has to come before
    // chineseByScript.
    if (candidate == TranslationLanguage::japanese && profile.hanCount > 0 && p >= 0.4) {
        return TranslationLanguage::japanese;
    }
    if (chineseByScript) {
        return TranslationLanguage::chinese;
    }
    // Scripts shared by several languages are told apart here: Urdu can only come from the
    // recognizer, since the profile files Arabic letters under Arabic.
    if (candidate && p >= 0.45) {
        return candidate;
    }
    if (const auto dominant = profile.dominantNonLatinLanguage()) {
        return dominant;
    }
    // A weak English guess is still accepted with 2 Latin letters; other Latin-script languages
    // below 0.45 stay undetected.
    if (candidate == TranslationLanguage::english && profile.latinCount >= 2) {
        return TranslationLanguage::english;
    }
    return onlyHan ? std::optional(TranslationLanguage::chinese) : std::nullopt;
}

} // namespace TranslationDirectionResolver
