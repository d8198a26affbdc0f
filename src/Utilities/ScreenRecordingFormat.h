#pragma once

#include "Utilities/RawValueEnum.h"

// File format of a saved recording; the raw value is also the file extension.
enum class ScreenRecordingFormat { mp4, gif };

template <> struct RawValues<ScreenRecordingFormat> {
    static constexpr std::array table {
        std::pair { ScreenRecordingFormat::mp4, "mp4" },
        std::pair { ScreenRecordingFormat::gif, "gif" },
    };
};
