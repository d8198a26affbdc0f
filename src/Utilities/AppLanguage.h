#pragma once

#include "Utilities/RawValueEnum.h"

#include <QString>
#include <QStringList>

#include <functional>

// The interface language, in the order of the language picker.
enum class AppLanguage { zh, zhTW, en, ja, ko, fr, ru, vi };

template <> struct RawValues<AppLanguage> {
    static constexpr std::array table {
        std::pair { AppLanguage::zh, "zh" },
        std::pair { AppLanguage::zhTW, "zh-Hant" },
        std::pair { AppLanguage::en, "en" },
        std::pair { AppLanguage::ja, "ja" },
        std::pair { AppLanguage::ko, "ko" },
        std::pair { AppLanguage::fr, "fr" },
        std::pair { AppLanguage::ru, "ru" },
        std::pair { AppLanguage::vi, "vi" },
    };
};

// The language's resource name in the system's naming ("zh-Hans", "zh-Hant",
// "en", ...), used wherever a locale identifier is wanted.
QString lprojName(AppLanguage language);

// The name shown in the language picker, written in the language itself.
QString displayName(AppLanguage language);

// The folder of the language's text tables under :/i18n/ ("zh", "zhTW", ...).
QString textTableFolder(AppLanguage language);

namespace AppLanguages {

// The system's preferred languages, most preferred first (BCP 47 style).
using PreferredLanguagesSource = std::function<QStringList()>;

// The language taken from the system's preferred languages; English when
// none of them is one of ours.
AppLanguage systemDefault();

// The same choice over a given list of preferred languages.
AppLanguage fromPreferredLanguages(const QStringList& preferred);

// Replaces the system's preferred languages for as long as it lives (tests).
class ScopedPreferredLanguages {
public:
    explicit ScopedPreferredLanguages(QStringList languages);
    ~ScopedPreferredLanguages();
    ScopedPreferredLanguages(const ScopedPreferredLanguages&) = delete;
    ScopedPreferredLanguages& operator=(const ScopedPreferredLanguages&) = delete;

private:
    PreferredLanguagesSource previous_;
};

} // namespace AppLanguages
