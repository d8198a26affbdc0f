/*
 * Finds the vertical shift between two captures by gathering candidate shifts from several sources
 * and keeping one that the gray rows verify. matchOnGray settles the simple cases first, then
 * fills a MatchSession with proposals and widens the search in stages while nothing is verified.
 * ScrollFrameMatcher::match checks that verdict against the original images and applies the
 * reverse-scroll rule last. Doubt at any stage ends in unknown, so callers must be ready for it.
 */
#include "ScrollCapture/Stitching/ScrollFrameMatcher.h"

#include "ScrollCapture/Stitching/ChangingContentMatcher.h"
#include "ScrollCapture/Stitching/FrameAnalysis.h"
#include "ScrollCapture/Stitching/GrayFrame.h"
#include "ScrollCapture/Stitching/MatchSession.h"
#include "ScrollCapture/Stitching/Movement.h"
#include "ScrollCapture/Stitching/OverlapCheck.h"
#include "ScrollCapture/Stitching/RowCandidates.h"
#include "ScrollCapture/Stitching/ShortViewportMatcher.h"
#include "ScrollCapture/Stitching/VisionRegistration.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int shortViewportRows = 48;
constexpr double strongQuality = 0.97;
constexpr int strongBands = 5;

// Missing evidence counts as not strong. Quality alone is not enough: the agreement must also
// reach five bands.
bool isStrong(const std::optional<Evidence>& evidence)
{
    return evidence && evidence->quality >= strongQuality && evidence->bands >= strongBands;
}

// The whole-frame registration rectangle: 12 columns narrower than the frame,
// a tenth of the height off at top and bottom.
QRect registrationRect(int width, int height)
{
    return QRect(width / 40, height / 10, width - 12, height - 2 * (height / 10));
}

void proposeSmallShifts(MatchSession& session)
{
    for (int d = 1; d <= 7; ++d) {
        session.propose(d, false);
        session.propose(-d, false);
    }
}

void proposeAround(MatchSession& session, long centre)
{
    for (int d = -3; d <= 3; ++d) {
        // The sum is made in long and range-checked before the cast, so centres near or beyond the
        // limit lose just the neighbours that fall outside.
        const long value = centre + d;
        if (std::abs(value) <= session.geometry().maxShift) {
            session.propose(static_cast<int>(value), false);
        }
    }
}

using Match = ScrollFrameMatcher::Match;

// The verdict of the gray frames, reverse scrolling allowed.
Match matchOnGray(const QImage& previous, const QImage& current, std::optional<double> expectedShift)
{
    if (previous.size() != current.size()) {
        return Match::unknown();
    }
    const auto before = GrayFrame::make(previous);
    const auto after = GrayFrame::make(current);
    if (!before || !after) {
        return Match::unknown();
    }
    // Equal gray pixels end the search at once; repeating content could otherwise fit a nonzero
    // shift as well.
    if (before->pixels == after->pixels) {
        return Match::identical();
    }
    if (before->height < shortViewportRows) {
        return matchShortViewport(*before, *after, true);
    }
    // A NaN or infinite hint is dropped here because it is later passed to std::lround, which has
    // no meaningful result for such values.
    const std::optional<double> hint
        = expectedShift && std::isfinite(*expectedShift) ? expectedShift : std::optional<double>();

    const Movement movement(*before, *after);
    const MatchGeometry geometry = MatchGeometry::forHeight(before->height);
    const int maxShift = geometry.maxShift;
    const FrameBands stationary = stationaryEdges(*before, *after);
    MatchSession session(*before, *after, movement, stationary, geometry, hint);

    const std::optional<int> v = visionShift(*before, *after, registrationRect(before->width, before->height));
    std::optional<Evidence> visionEvidence;
    // A zero or too large registration result yields no evidence, but zero is still proposed
    // further down as an ordinary candidate.
    if (v && *v != 0 && std::abs(*v) <= maxShift) {
        visionEvidence = session.evidenceAt(*v, 1);
    }

    const std::vector<RowProposal> proposals = rowCandidates(*before, *after, maxShift, movement);
    std::optional<Evidence> primary;
    // One strong shift, checked at every row, becomes the primary. Registration goes first; the
    // leading row proposal is tried only when registration is not strong, and needs a nonzero
    // shift and at least three votes.
    if (isStrong(visionEvidence)) {
        primary = visionEvidence;
    } else if (!proposals.empty() && proposals.front().shift != 0 && proposals.front().votes >= 3
        && std::abs(proposals.front().shift) <= maxShift) {
        const auto evidence = session.evidenceAt(proposals.front().shift, 1);
        if (isStrong(evidence)) {
            primary = evidence;
        }
    }

    // Without a primary the search is broader: small shifts join in and the hint and registration
    // proposals are passed with the refine flag set.
    const bool refine = !primary;
    if (refine) {
        proposeSmallShifts(session);
    }
    if (hint && std::abs(*hint) <= maxShift) {
        session.propose(static_cast<int>(std::lround(*hint)), refine);
    }
    if (v && std::abs(*v) <= maxShift) {
        session.propose(*v, refine);
        // The opposite direction is proposed too, leaving the sign to be decided by the row
        // evidence.
        session.propose(-*v, refine);
    }
    for (const RowProposal& proposal : proposals) {
        session.propose(proposal.shift, false);
    }

    VerifiedEvidence verified = session.verifiedCandidates(primary, visionEvidence);
    // The regional search runs only if nothing has been verified and the movement is not local.
    // Its shifts join those already in the session, and verification is then repeated.
    if (!verified.best && !movement.isLocal) {
        for (int shift : regionalVisionShifts(*before, *after)) {
            session.propose(shift, true);
        }
        verified = session.verifiedCandidates(primary, visionEvidence);
    }
    if (!verified.best) {
        proposeSmallShifts(session);
        // proposeAround reaches three rows to either side, so a hint slightly past the limit can
        // still contribute: with maxShift 100 and a hint of 103, shift 100 is proposed.
        if (hint && std::abs(*hint) <= maxShift + 3) {
            proposeAround(session, std::lround(*hint));
        }
        if (v) {
            proposeAround(session, *v);
            proposeAround(session, -long(*v));
        }
        verified = matchAroundChangingContent(*before, *after, movement, session.candidates(), maxShift,
            geometry.coarseStep, hint, [&session](int shift) { return session.edges(shift); });
        if (!verified.best) {
            // With no verified shift, changes confined to their place mean the content did not
            // scroll, which is identical; otherwise the pair stays undecided.
            return changesStayInPlace(*before, stationary) ? Match::identical() : Match::unknown();
        }
    }
    // A best candidate exists here but is not unique enough to act on, and a wrong join would be
    // worse than none.
    if (verified.ambiguous) {
        return Match::unknown();
    }
    return Match::shiftBy(verified.best->shift, verified.best->joinRow);
}

} // namespace

ScrollFrameMatcher::Match ScrollFrameMatcher::match(
    const QImage& previous, const QImage& current, std::optional<double> expectedShift, bool allowsReverseScroll)
{
    const Match found = matchOnGray(previous, current, expectedShift);
    if (found.kind == Match::Kind::unknown) {
        return found;
    }
    // An identical verdict is checked as shift 0, so it too can be turned into unknown.
    if (!OverlapCheck::confirms(previous, current, found.kind == Match::Kind::shift ? found.shift : 0)) {
        return Match::unknown();
    }
    // This comes after the check, so a negative shift that the images do not bear out is reported
    // as unknown and not as identical.
    if (found.kind == Match::Kind::shift && found.shift < 0 && !allowsReverseScroll) {
        return Match::identical();
    }
    return found;
}
