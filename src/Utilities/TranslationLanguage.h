/*
 * Ties each target language to its two-letter ISO 639-1 code through the RawValues specialization.
 * The enum fixes the order and the table the spelling, so a new language needs an entry in both.
 */
#pragma once

#include "Utilities/RawValueEnum.h"

// The target languages of translation, in the order the picker lists them.
enum class TranslationLanguage {
    chinese,
    english,
    vietnamese,
    hindi,
    spanish,
    french,
    arabic,
    bengali,
    portuguese,
    russian,
    urdu,
    indonesian,
    german,
    japanese,
    korean,
    turkish,
};

template <> struct RawValues<TranslationLanguage> {
    // Pairs follow the order of the enumerators, from chinese (value 0) to turkish (value 15),
    // which makes a forgotten language easy to spot. Codes can differ from the English name:
    // german is "de", spanish "es".
    static constexpr std::array table {
        std::pair { TranslationLanguage::chinese, "zh" },
        std::pair { TranslationLanguage::english, "en" },
        std::pair { TranslationLanguage::vietnamese, "vi" },
        std::pair { TranslationLanguage::hindi, "hi" },
        std::pair { TranslationLanguage::spanish, "es" },
        std::pair { TranslationLanguage::french, "fr" },
        std::pair { TranslationLanguage::arabic, "ar" },
        std::pair { TranslationLanguage::bengali, "bn" },
        std::pair { TranslationLanguage::portuguese, "pt" },
        std::pair { TranslationLanguage::russian, "ru" },
        std::pair { TranslationLanguage::urdu, "ur" },
        std::pair { TranslationLanguage::indonesian, "id" },
        std::pair { TranslationLanguage::german, "de" },
        std::pair { TranslationLanguage::japanese, "ja" },
        std::pair { TranslationLanguage::korean, "ko" },
        std::pair { TranslationLanguage::turkish, "tr" },
    };
};
