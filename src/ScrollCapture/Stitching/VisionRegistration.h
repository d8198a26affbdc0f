#pragma once

#include <QRect>

#include <optional>
#include <vector>

struct GrayFrame;

// Shift proposals from image registration of the gray frames.

// The vertical translation, in rows, between the same rectangle of the two
// frames; none when there is no plausible answer.
std::optional<int> visionShift(const GrayFrame& previous, const GrayFrame& current, const QRect& rect);

// Registrations over five overlapping regions, grouped: the middle member of
// each group of close shifts, larger groups first.
std::vector<int> regionalVisionShifts(const GrayFrame& previous, const GrayFrame& current);

// The grouping of regional results (non-zero shifts in any order).
std::vector<int> groupRegionalShifts(std::vector<int> shifts);
