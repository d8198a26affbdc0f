/*
 * Names a language in the language of the interface, using ICU's locale data and falling back to
 * the app's own display name.
 */
#include "Translation/Panel/LanguageNames.h"

#include "Translation/TranslationLanguageInfo.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace LanguageNames {

QString name(TranslationLanguage language, AppLanguage interfaceLanguage)
{
    // The underscore form also serves the comparison below, which detects an ICU answer that
    // merely repeats the code.
    const QByteArray target = TranslationLanguageInfo::localeIdentifier(language).replace('-', '_').toUtf8();
    const QByteArray display = lprojName(interfaceLanguage).replace('-', '_').toUtf8();
    const icu::Locale targetLocale(target.constData());
    const icu::Locale displayLocale(display.constData());
    icu::UnicodeString result;
    targetLocale.getDisplayName(displayLocale, result);
    // ICU answers with the bare code when its data has no name.
    if (result.isBogus() || result.isEmpty() || result == icu::UnicodeString::fromUTF8(target.constData())) {
        return TranslationLanguageInfo::displayName(language);
    }
    // The explicit length matters because ICU's buffer need not end in a null character.
    return QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
}

} // namespace LanguageNames
