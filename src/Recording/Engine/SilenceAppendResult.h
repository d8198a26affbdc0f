#pragma once

#include <QtGlobal>

// How far a silence fill got (monotonic ns) and whether it filled the gap.
struct SilenceAppendResult {
    qint64 filledToNs = 0;
    bool complete = true;
};
