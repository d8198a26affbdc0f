/*
 * Pairs the three stroke styles with their strings, where handDrawn keeps its capital D just as
 * the enumerator does.
 */
#pragma once

#include "Utilities/RawValueEnum.h"

enum class ShapeStrokeStyle { standard, rounded, handDrawn };

template <> struct RawValues<ShapeStrokeStyle> {
    static constexpr std::array table {
        std::pair { ShapeStrokeStyle::standard, "standard" },
        std::pair { ShapeStrokeStyle::rounded, "rounded" },
        std::pair { ShapeStrokeStyle::handDrawn, "handDrawn" },
    };
};
