/*
 * Ranks the shifts that a comparison found plausible and settles on one, or reports that two are
 * too close to call. The ranking is a chain of tie-breaks from rounded quality down to the signed
 * shift. settleBest relies on its refined list already being in that order, because it takes the
 * front entry as the provisional winner. It then requests further stride-1 evidence through the
 * callback, and the conflict test decides the ambiguous flag.
 */
#include "ScrollCapture/Stitching/Evidence.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool Evidence::comesBefore(const Evidence& a, const Evidence& b, std::optional<double> expectedShift)
{
    // Quality is compared in steps of 0.005 first, so tiny differences do not outweigh bands and
    // support: 0.949 and 0.951 both round to 190 and tie here. The exact quality decides only
    // later.
    const long roundedA = std::lround(200 * a.quality);
    const long roundedB = std::lround(200 * b.quality);
    if (roundedA != roundedB) {
        return roundedA > roundedB;
    }
    if (a.bands != b.bands) {
        return a.bands > b.bands;
    }
    if (a.support != b.support) {
        return a.support > b.support;
    }
    if (a.quality != b.quality) {
        return a.quality > b.quality;
    }
    if (expectedShift && std::isfinite(*expectedShift)) {
        const double da = std::abs(a.shift - *expectedShift);
        const double db = std::abs(b.shift - *expectedShift);
        if (da != db) {
            return da < db;
        }
    }
    if (std::abs(a.shift) != std::abs(b.shift)) {
        return std::abs(a.shift) < std::abs(b.shift);
    }
    return a.shift < b.shift;
}

void Evidence::sort(std::vector<Evidence>& evidences, std::optional<double> expectedShift)
{
    std::stable_sort(evidences.begin(), evidences.end(),
        [&](const Evidence& a, const Evidence& b) { return comesBefore(a, b, expectedShift); });
}

bool Evidence::couldConflict(const Evidence& e, const Evidence& best)
{
    const int d = std::abs(e.shift - best.shift);
    if (d == 0) {
        return false;
    }
    // A shift one or two rows off nearly matches by nature, so it is a rival only when practically
    // equal. Against a best of 0.95, a quality of 0.93 conflicts from three rows away but not from
    // two.
    const double slack = d <= 2 ? 0.0005 : 0.025;
    return e.quality >= best.quality - slack && e.support >= 0.75 * best.support && e.bands >= best.bands - 1;
}

VerifiedEvidence settleBest(const std::vector<Evidence>& refined, const std::vector<Evidence>& coarse, int limit,
    const std::function<std::optional<Evidence>(int)>& fineEvidence)
{
    if (refined.empty()) {
        return {};
    }
    const Evidence initial = refined.front();
    Evidence best = initial;
    std::vector<Evidence> neighbours;
    if (best.quality < 1.0) {
        for (int d : { -2, -1, 1, 2 }) {
            const int n = initial.shift + d;
            if (n == 0 || std::abs(n) > limit) {
                continue;
            }
            if (auto evidence = fineEvidence(n)) {
                neighbours.push_back(*evidence);
            }
        }
        double quality = best.quality;
        for (const Evidence& neighbour : neighbours) {
            // Bands and support are measured against the initial winner, not the latest one, so
            // successive replacements cannot lower the bar step by step.
            if (neighbour.quality > quality && neighbour.bands >= initial.bands - 1
                && neighbour.support >= 0.75 * initial.support) {
                best = neighbour;
                quality = neighbour.quality;
            }
        }
    }
    for (const auto* list : std::initializer_list<const std::vector<Evidence>*> { &refined, &neighbours }) {
        for (const Evidence& entry : *list) {
            if (Evidence::couldConflict(entry, best)) {
                return { best, true };
            }
        }
    }
    // A coarse evidence only raises suspicion; the rival must still conflict at stride 1 before
    // the result is called ambiguous.
    for (const Evidence& entry : coarse) {
        if (entry.shift == 0 || std::abs(entry.shift) > limit || !Evidence::couldConflict(entry, best)) {
            continue;
        }
        const auto fine = fineEvidence(entry.shift);
        if (fine && Evidence::couldConflict(*fine, best)) {
            return { best, true };
        }
    }
    return { best, false };
}
