/*
 * Turns a target language into the strings that other code needs: identifiers built from its raw
 * value, and names looked up in one constant table. Chinese is the special case for the
 * identifiers, because its raw value is replaced by one that names the simplified script.
 */
#include "Translation/TranslationLanguageInfo.h"

namespace {

struct Names {
    TranslationLanguage language;
    const char* displayName;
    const char* promptName;
};

// The strings are UTF-8, which is why the accessors convert them with fromUtf8.
constexpr Names kNames[] = {
    { TranslationLanguage::chinese, "中文", "Simplified Chinese" },
    { TranslationLanguage::english, "English", "English" },
    { TranslationLanguage::vietnamese, "Tiếng Việt", "Vietnamese" },
    { TranslationLanguage::hindi, "हिन्दी", "Hindi" },
    { TranslationLanguage::spanish, "Español", "Spanish" },
    { TranslationLanguage::french, "Français", "French" },
    { TranslationLanguage::arabic, "العربية", "Arabic" },
    { TranslationLanguage::bengali, "বাংলা", "Bengali" },
    { TranslationLanguage::portuguese, "Português", "Portuguese" },
    { TranslationLanguage::russian, "Русский", "Russian" },
    { TranslationLanguage::urdu, "اردو", "Urdu" },
    { TranslationLanguage::indonesian, "Indonesia", "Indonesian" },
    { TranslationLanguage::german, "Deutsch", "German" },
    { TranslationLanguage::japanese, "日本語", "Japanese" },
    { TranslationLanguage::korean, "한국어", "Korean" },
    { TranslationLanguage::turkish, "Türkçe", "Turkish" },
};

// A linear search over the table. A language without a row silently gets the first one, Chinese,
// so a new enumerator needs its own row and the Chinese row has to stay first.
const Names& names(TranslationLanguage language)
{
    for (const auto& entry : kNames) {
        if (entry.language == language) {
            return entry;
        }
    }
    return kNames[0];
}

} // namespace

namespace TranslationLanguageInfo {

QString localeIdentifier(TranslationLanguage language)
{
    return language == TranslationLanguage::chinese ? QStringLiteral("zh-Hans") : rawValue(language);
}

QString deepLTargetCode(TranslationLanguage language)
{
    return language == TranslationLanguage::chinese ? QStringLiteral("ZH-HANS") : rawValue(language).toUpper();
}

QString displayName(TranslationLanguage language)
{
    return QString::fromUtf8(names(language).displayName);
}

QString promptName(TranslationLanguage language)
{
    return QString::fromUtf8(names(language).promptName);
}

} // namespace TranslationLanguageInfo
