#pragma once

#include "ScrollCapture/Stitching/Evidence.h"
#include "ScrollCapture/Stitching/FrameAnalysis.h"
#include "ScrollCapture/Stitching/MatchGeometry.h"

#include <compare>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

struct GrayFrame;
struct Movement;

// A shift tried at a row stride.
struct Attempt {
    int shift = 0;
    int step = 0;

    auto operator<=>(const Attempt&) const = default;
};

// The state of one match: the candidate set and the caches that make sure
// no shift is compared twice at the same stride, nor its fixed bands worked
// out twice. Lives for one call and is then thrown away.
class MatchSession {
public:
    MatchSession(const GrayFrame& before, const GrayFrame& after, const Movement& movement, FrameBands stationary,
        MatchGeometry geometry, std::optional<double> expectedShift);

    // Adds a shift, and with `refine` its neighbours up to 3 rows away; zero
    // and shifts beyond the largest one are dropped.
    void propose(int shift, bool refine);
    const std::set<int>& candidates() const { return m_candidates; }

    // The fixed bands of a shift.
    FrameBands edges(int shift);
    // The evidence of a shift at a stride; none when it does not verify.
    std::optional<Evidence> evidenceAt(int shift, int step);
    // Evidences compared so far (each at most once).
    int comparedEvidences() const { return static_cast<int>(m_evidence.size()); }

    // The best verified candidate and whether a rival comes too close. A
    // primary evidence stands in for the refined candidates; the vision
    // evidence competes with them otherwise.
    VerifiedEvidence verifiedCandidates(const std::optional<Evidence>& primary, const std::optional<Evidence>& vision);

    const MatchGeometry& geometry() const { return m_geometry; }

private:
    const GrayFrame& m_before;
    const GrayFrame& m_after;
    const Movement& m_movement;
    FrameBands m_stationary;
    MatchGeometry m_geometry;
    std::optional<double> m_expectedShift;
    std::set<int> m_candidates;
    std::map<Attempt, std::optional<Evidence>> m_evidence;
    std::unordered_map<int, FrameBands> m_edges;
};
