/*
 * Lists the arrow styles and pairs each with the text saved in the settings; changing a text
 * orphans saved choices.
 */
#pragma once

#include "Utilities/RawValueEnum.h"

enum class ArrowStyle { tapered, doubleEnded, line, dotTail };

template <> struct RawValues<ArrowStyle> {
    static constexpr std::array table {
        std::pair { ArrowStyle::tapered, "tapered" },
        std::pair { ArrowStyle::doubleEnded, "doubleEnded" },
        std::pair { ArrowStyle::line, "line" },
        std::pair { ArrowStyle::dotTail, "dotTail" },
    };
};
