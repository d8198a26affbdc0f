#pragma once

#include "Utilities/RawValueEnum.h"

// How a finished recording is saved: ask each time, or straight to GIF or MP4.
enum class RecordingSavePreference { manual, gif, mp4 };

template <> struct RawValues<RecordingSavePreference> {
    static constexpr std::array table {
        std::pair { RecordingSavePreference::manual, "manual" },
        std::pair { RecordingSavePreference::gif, "gif" },
        std::pair { RecordingSavePreference::mp4, "mp4" },
    };
};
