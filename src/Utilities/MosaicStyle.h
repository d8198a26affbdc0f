/*
 * Pairs the two mosaic styles with the lower-case strings they are persisted as.
 */
#pragma once

#include "Utilities/RawValueEnum.h"

enum class MosaicStyle { pixelate, blur };

template <> struct RawValues<MosaicStyle> {
    static constexpr std::array table {
        std::pair { MosaicStyle::pixelate, "pixelate" },
        std::pair { MosaicStyle::blur, "blur" },
    };
};
