/*
 * Picks the interface language from the system's preferred languages and maps each language to its
 * resource name, picker label and text folder. The choice runs from systemDefault() through
 * preferredLanguages(), which asks the override if one is set and Qt's system locale otherwise, to
 * fromPreferredLanguages(). ScopedPreferredLanguages swaps that one process-wide override, which a
 * mutex guards.
 */
#include "Utilities/AppLanguage.h"

#include <QLocale>

#include <mutex>

namespace {

std::mutex& sourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

AppLanguages::PreferredLanguagesSource& sourceOverride()
{
    static AppLanguages::PreferredLanguagesSource source;
    return source;
}

QStringList preferredLanguages()
{
    // The source is copied under the lock and called after its release, so a slow source holds up
    // no other thread and one that itself takes this non-recursive mutex does not deadlock.
    AppLanguages::PreferredLanguagesSource source;
    {
        std::lock_guard lock(sourceMutex());
        source = sourceOverride();
    }
    return source ? source() : QLocale::system().uiLanguages();
}

} // namespace

QString lprojName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::zh:
        return QStringLiteral("zh-Hans");
    case AppLanguage::zhTW:
        return QStringLiteral("zh-Hant");
    default:
        return rawValue(language);
    }
}

QString displayName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::zh:
        return QStringLiteral("简体中文");
    case AppLanguage::zhTW:
        return QStringLiteral("繁體中文");
    case AppLanguage::en:
        return QStringLiteral("English");
    case AppLanguage::ja:
        return QStringLiteral("日本語");
    case AppLanguage::ko:
        return QStringLiteral("한국어");
    case AppLanguage::fr:
        return QStringLiteral("Français");
    case AppLanguage::ru:
        return QStringLiteral("Русский");
    case AppLanguage::vi:
        return QStringLiteral("Tiếng Việt");
    }
    return QStringLiteral("English");
}

QString textTableFolder(AppLanguage language)
{
    // The raw value of zhTW is "zh-Hant", which is not its folder name, so it needs a case of its
    // own.
    return language == AppLanguage::zhTW ? QStringLiteral("zhTW") : rawValue(language);
}

namespace AppLanguages {

AppLanguage fromPreferredLanguages(const QStringList& preferred)
{
    static constexpr std::pair<const char*, AppLanguage> kPrefixes[] = {
        { "ja", AppLanguage::ja },
        { "ko", AppLanguage::ko },
        { "fr", AppLanguage::fr },
        { "ru", AppLanguage::ru },
        { "vi", AppLanguage::vi },
    };
    // The first entry that matches wins: "de-DE", "fr-CA", "en-US" gives fr.
    for (const QString& identifier : preferred) {
        // The system may write region and script parts with '_' (POSIX form).
        const QString id = identifier.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        // Traditional Chinese must be tested before the bare "zh", which would match these as
        // well: "zh_TW" becomes "zh-tw" and gives zhTW, while "zh-CN" falls through to zh.
        for (const char* traditional : { "zh-hant", "zh-tw", "zh-hk", "zh-mo" }) {
            if (id.startsWith(QLatin1String(traditional))) {
                return AppLanguage::zhTW;
            }
        }
        if (id.startsWith(QLatin1String("zh"))) {
            return AppLanguage::zh;
        }
        for (const auto& [prefix, language] : kPrefixes) {
            if (id.startsWith(QLatin1String(prefix))) {
                return language;
            }
        }
        if (id.startsWith(QLatin1String("en"))) {
            return AppLanguage::en;
        }
    }
    return AppLanguage::en;
}

AppLanguage systemDefault()
{
    return fromPreferredLanguages(preferredLanguages());
}

ScopedPreferredLanguages::ScopedPreferredLanguages(QStringList languages)
{
    std::lock_guard lock(sourceMutex());
    previous_ = std::move(sourceOverride());
    sourceOverride() = [languages = std::move(languages)] { return languages; };
}

ScopedPreferredLanguages::~ScopedPreferredLanguages()
{
    std::lock_guard lock(sourceMutex());
    // Nested scopes must end in the reverse order of their creation, or an older override comes
    // back.
    sourceOverride() = std::move(previous_);
}

} // namespace AppLanguages
