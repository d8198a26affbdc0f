#pragma once

#include "ScrollCapture/Stitching/Evidence.h"
#include "ScrollCapture/Stitching/FrameAnalysis.h"

#include <functional>
#include <optional>
#include <set>

struct GrayFrame;
struct Movement;

// The last attempt of the matcher: a mismatching row counts against a shift
// only when another plausible shift explains it. Rows no shift explains are
// content that changed in place and are set aside, as long as they do not
// dominate. `edges` gives the fixed bands of a shift.
VerifiedEvidence matchAroundChangingContent(const GrayFrame& before, const GrayFrame& after, const Movement& movement,
    const std::set<int>& candidates, int limit, int coarseStep, std::optional<double> expectedShift,
    const std::function<FrameBands(int)>& edges);
