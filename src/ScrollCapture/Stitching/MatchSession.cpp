/*
 * Gathers candidate shifts for one frame pair and picks the best verified one. Shifts are proposed
 * first; verifiedCandidates then tries those present at the coarse stride, refines the leaders at
 * stride 1 and leaves the final decision to settleBest. Every comparison goes through evidenceAt,
 * which takes the fixed bands from edges, so both caches serve all stages.
 */
#include "ScrollCapture/Stitching/MatchSession.h"

#include "ScrollCapture/Stitching/RowTable.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// The frames and the movement are kept by reference and must outlive the session.
MatchSession::MatchSession(const GrayFrame& before, const GrayFrame& after, const Movement& movement,
    FrameBands stationary, MatchGeometry geometry, std::optional<double> expectedShift)
    : m_before(before)
    , m_after(after)
    , m_movement(movement)
    , m_stationary(stationary)
    , m_geometry(geometry)
    , m_expectedShift(expectedShift)
{
}

void MatchSession::propose(int shift, bool refine)
{
    // Refining a shift of 2 tries -1 to 5 and inserts all but 0. Neighbours are filtered one by
    // one, so a shift just past the limit can still contribute those inside it.
    for (int d = refine ? -3 : 0; d <= (refine ? 3 : 0); ++d) {
        const long value = long(shift) + d;
        if (value != 0 && std::abs(value) <= m_geometry.maxShift) {
            m_candidates.insert(static_cast<int>(value));
        }
    }
}

FrameBands MatchSession::edges(int shift)
{
    const auto found = m_edges.find(shift);
    if (found != m_edges.end()) {
        return found->second;
    }
    const FrameBands fixed = fixedEdges(m_before, m_after, shift, m_stationary);
    m_edges.emplace(shift, fixed);
    return fixed;
}

std::optional<Evidence> MatchSession::evidenceAt(int shift, int step)
{
    const Attempt attempt { shift, step };
    const auto found = m_evidence.find(attempt);
    if (found != m_evidence.end()) {
        return found->second;
    }
    auto result = evidence(m_before, m_after, shift, edges(shift), step, m_movement);
    // A failed verification is stored too, as an empty result, so a hopeless shift is not compared
    // again.
    m_evidence.emplace(attempt, result);
    return result;
}

VerifiedEvidence MatchSession::verifiedCandidates(
    const std::optional<Evidence>& primary, const std::optional<Evidence>& vision)
{
    const int limit = m_geometry.maxShift;
    std::vector<Evidence> found;
    for (int shift : m_candidates) {
        if (shift == 0 || std::abs(shift) > limit) {
            continue;
        }
        if (auto coarse = evidenceAt(shift, m_geometry.coarseStep)) {
            found.push_back(*coarse);
        }
    }
    Evidence::sort(found, m_expectedShift);

    std::vector<Evidence> refined;
    if (primary) {
        refined.push_back(*primary);
    } else {
        // Just the three best coarse evidences are compared at full detail, which bounds the
        // costly work; fewer may survive.
        for (size_t i = 0; i < std::min<size_t>(3, found.size()); ++i) {
            if (auto fine = evidenceAt(found[i].shift, 1)) {
                refined.push_back(*fine);
            }
        }
        // The vision evidence is added only if its shift is not yet refined, since a duplicate
        // would add nothing.
        if (vision && std::none_of(refined.begin(), refined.end(), [&](const Evidence& e) {
                return e.shift == vision->shift;
            })) {
            refined.push_back(*vision);
        }
        // Stride-1 qualities can reverse the coarse order, so the list is ranked again before its
        // front entry is taken as the winner.
        Evidence::sort(refined, m_expectedShift);
    }
    return settleBest(refined, found, limit, [this](int shift) { return evidenceAt(shift, 1); });
}
