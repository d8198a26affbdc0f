/*
 * Stores the translation target language as text and the dictionary mode as a flag.
 */
#include "Utilities/Defaults.h"

#include "Utilities/DefaultsReading.h"
#include "Utilities/NotificationNames.h"

using namespace Defaults::detail;

namespace {

const QString kTranslationTargetLanguage = QStringLiteral("translation.targetLanguage");
const QString kTranslationDictionaryMode = QStringLiteral("translation.dictionaryMode");

} // namespace

namespace Defaults {

std::optional<TranslationLanguage> translationTargetLanguage()
{
    const auto raw = text(kTranslationTargetLanguage);
    // Text that names no known language reads as nothing, like a missing entry, and stays in the
    // store.
    return raw ? fromRawValue<TranslationLanguage>(*raw) : std::nullopt;
}

void setTranslationTargetLanguage(std::optional<TranslationLanguage> value)
{
    // Clearing the choice removes the entry instead of storing a special word for it.
    if (value) {
        db().setString(kTranslationTargetLanguage, rawValue(*value));
    } else {
        db().remove(kTranslationTargetLanguage);
    }
}

bool translationDictionaryMode()
{
    return flag(kTranslationDictionaryMode, false);
}

void setTranslationDictionaryMode(bool value)
{
    db().setBool(kTranslationDictionaryMode, value);
    // Posted after the write, so observers read the new value; it is sent even when the value did
    // not change.
    post(NotificationNames::translationConfigDidChange);
}

} // namespace Defaults
