#pragma once

#include <vector>

struct GrayFrame;
struct Movement;

// A shift proposed by row signatures, with the number of bands that fit it.
struct RowProposal {
    int shift = 0;
    int votes = 0;

    bool operator==(const RowProposal&) const = default;
};

// Slides a small template around the most changed row of each of twelve
// bands of the current frame over the previous frame, up to `limit` rows
// either way. At most 12 proposals, best first.
std::vector<RowProposal> rowCandidates(
    const GrayFrame& before, const GrayFrame& after, int limit, const Movement& movement);
