#pragma once

#include "Utilities/TranslationLanguage.h"

#include <QString>

// The texts derived from a target language.
namespace TranslationLanguageInfo {

QString localeIdentifier(TranslationLanguage language);
// The code DeepL expects: the upper-case raw value, "ZH-HANS" for Chinese.
QString deepLTargetCode(TranslationLanguage language);
// The language's own name.
QString displayName(TranslationLanguage language);
// The English name the prompts use.
QString promptName(TranslationLanguage language);

} // namespace TranslationLanguageInfo
