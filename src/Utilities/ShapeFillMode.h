/*
 * Gives the three fill modes of a shape and, through RawValues, the string that belongs to each.
 */
#pragma once

#include "Utilities/RawValueEnum.h"

enum class ShapeFillMode { none, opaque, translucent };

template <> struct RawValues<ShapeFillMode> {
    static constexpr std::array table {
        std::pair { ShapeFillMode::none, "none" },
        std::pair { ShapeFillMode::opaque, "opaque" },
        std::pair { ShapeFillMode::translucent, "translucent" },
    };
};
