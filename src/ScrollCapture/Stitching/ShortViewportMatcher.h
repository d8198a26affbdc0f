#pragma once

#include "ScrollCapture/Stitching/ScrollFrameMatcher.h"

struct GrayFrame;

// For frames too short for row statistics: the one shift at which the
// changed rows of the two frames coincide byte for byte.
ScrollFrameMatcher::Match matchShortViewport(const GrayFrame& before, const GrayFrame& after, bool allowsReverseScroll);
