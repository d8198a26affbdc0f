/*
 * Gives the text recognition providers the strings that rawValue, fromRawValue and allCases work
 * with.
 */
#pragma once

#include "Utilities/RawValueEnum.h"

// The text recognition providers, in the order the settings list them.
enum class OCRProviderKind { apple, baidu, tencent, google, azure, ocrSpace, openAICompatible, ollama };

template <> struct RawValues<OCRProviderKind> {
    // A new case needs a row here too: without one, rawValue returns a null string and allCases
    // leaves the case out.
    static constexpr std::array table {
        std::pair { OCRProviderKind::apple, "apple" },
        std::pair { OCRProviderKind::baidu, "baidu" },
        std::pair { OCRProviderKind::tencent, "tencent" },
        std::pair { OCRProviderKind::google, "google" },
        std::pair { OCRProviderKind::azure, "azure" },
        std::pair { OCRProviderKind::ocrSpace, "ocrSpace" },
        std::pair { OCRProviderKind::openAICompatible, "openAICompatible" },
        std::pair { OCRProviderKind::ollama, "ollama" },
    };
};
