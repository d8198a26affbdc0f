/*
 * Lists the translation providers with their raw strings and answers two questions about each:
 * whether it bypasses the chat path, and whether it needs an API key.
 */
#pragma once

#include "Utilities/RawValueEnum.h"

// The translation providers, in declaration order.
enum class TranslationProviderKind { apple, openai, deepseek, deepl, deeplx, custom, claude };

template <> struct RawValues<TranslationProviderKind> {
    static constexpr std::array table {
        std::pair { TranslationProviderKind::apple, "apple" },
        std::pair { TranslationProviderKind::openai, "openai" },
        std::pair { TranslationProviderKind::deepseek, "deepseek" },
        std::pair { TranslationProviderKind::deepl, "deepl" },
        std::pair { TranslationProviderKind::deeplx, "deeplx" },
        std::pair { TranslationProviderKind::custom, "custom" },
        std::pair { TranslationProviderKind::claude, "claude" },
    };
};

// Translates without a prompt or a model (and so cannot serve dictionary mode).
inline bool isDirectTranslationAPI(TranslationProviderKind kind)
{
    // A kind not named here is sent through the chat path by TranslationService.
    return kind == TranslationProviderKind::apple || kind == TranslationProviderKind::deepl
        || kind == TranslationProviderKind::deeplx;
}

// Written as exclusions, so a newly added kind counts as needing a key until it is listed here.
inline bool isAPIKeyRequired(TranslationProviderKind kind)
{
    return kind != TranslationProviderKind::apple && kind != TranslationProviderKind::deeplx;
}
