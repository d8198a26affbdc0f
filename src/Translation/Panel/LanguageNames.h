#pragma once

#include "Utilities/AppLanguage.h"
#include "Utilities/TranslationLanguage.h"

#include <QString>

namespace LanguageNames {

// The language's name in the interface language (from ICU's locale data),
// else its own name.
QString name(TranslationLanguage language, AppLanguage interfaceLanguage);

} // namespace LanguageNames
