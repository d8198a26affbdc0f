#pragma once

#include "Utilities/RawValueEnum.h"

// How an encoded screenshot is written: lossless, or as the smaller palette PNG.
enum class ScreenshotImageQuality { original, compressed };

template <> struct RawValues<ScreenshotImageQuality> {
    static constexpr std::array table {
        std::pair { ScreenshotImageQuality::original, "original" },
        std::pair { ScreenshotImageQuality::compressed, "compressed" },
    };
};
