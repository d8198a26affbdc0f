#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

// The verdict that the frames moved by `shift` rows.
struct Evidence {
    int shift = 0;
    // A current-frame row inside the verified overlap.
    int joinRow = 0;
    // Share of agreeing pixels less a share of their error; at most 1.
    double quality = 0;
    // Pixels compared, scaled by the stride.
    double support = 0;
    // Row bands that qualified.
    int bands = 0;

    // The ranking of competing evidences: whether a comes before b.
    static bool comesBefore(const Evidence& a, const Evidence& b, std::optional<double> expectedShift);
    // Stable sort by that ranking.
    static void sort(std::vector<Evidence>& evidences, std::optional<double> expectedShift);
    // Whether `e` explains the frames almost as well as `best`.
    static bool couldConflict(const Evidence& e, const Evidence& best);
};

// The best evidence of a verification, and whether a rival came too close.
struct VerifiedEvidence {
    std::optional<Evidence> best;
    bool ambiguous = false;
};

// The shared end of every verification: starting from the ranked stride-1
// evidences, let the winner's close neighbours improve on it, then look for a
// rival among the refined, the neighbours and the coarse evidences.
// `fineEvidence` gives the stride-1 evidence of a shift.
VerifiedEvidence settleBest(const std::vector<Evidence>& refined, const std::vector<Evidence>& coarse, int limit,
    const std::function<std::optional<Evidence>(int)>& fineEvidence);
