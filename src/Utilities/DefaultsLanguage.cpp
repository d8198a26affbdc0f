/*
 * Keeps the interface language as text and turns it back into a language on reading, so an unknown
 * word falls through to the system's default.
 */
#include "Utilities/DefaultsLanguage.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Utilities/NotificationNames.h"

namespace {

const QString kAppLanguageKey = QStringLiteral("appLanguage");

} // namespace

namespace Defaults {

AppLanguage language()
{
    if (const auto stored = UserDefaults::standard().stringForKey(kAppLanguageKey)) {
        if (const auto language = fromRawValue<AppLanguage>(*stored)) {
            return *language;
        }
    }
    return AppLanguages::systemDefault();
}

void setLanguage(AppLanguage newLanguage)
{
    // Read before the write, to compare languages in effect: storing what the system's default
    // already gave posts nothing.
    const AppLanguage previous = language();
    UserDefaults::standard().setString(kAppLanguageKey, rawValue(newLanguage));
    if (newLanguage != previous) {
        NotificationCenter::defaultCenter().post(NotificationNames::languageDidChange);
    }
}

} // namespace Defaults
