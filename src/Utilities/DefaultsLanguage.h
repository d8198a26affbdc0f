#pragma once

#include "Utilities/AppLanguage.h"

namespace Defaults {

// The interface language: the stored `appLanguage` when it names one of our
// languages, else the system's default. The stored value is never rewritten
// by a read.
AppLanguage language();

// Writes the language (always) and posts languageDidChange when the language
// in effect changes.
void setLanguage(AppLanguage language);

} // namespace Defaults
