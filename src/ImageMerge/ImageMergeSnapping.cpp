/*
 * Finds the small shift that brings a dragged image into line with other images, its own slot, the
 * slots' union or the canvas centre, or gives it a spacing equal to others. snapResult collects
 * the reference rectangles and handles each axis separately; on an axis, possible shifts compete
 * and the nearest within the threshold wins, with priority settling ties. Each candidate carries
 * the guides that explain it, so the winner's guides can go straight to drawGuides. Calculations
 * are in canvas units, and only drawGuides converts to the view.
 */
#include "ImageMerge/ImageMergeSnapping.h"

#include "ImageMerge/ImageMergeRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ImageMergeSnapping {
namespace {

// One axis of a rectangle: "along" is the axis being snapped, "across" the other.
struct AxisGeometry {
    Axis axis;

    bool horizontal() const { return axis == Axis::horizontal; }
    double minAlong(const QRectF& r) const { return horizontal() ? r.left() : r.top(); }
    double maxAlong(const QRectF& r) const { return horizontal() ? r.right() : r.bottom(); }
    double midAlong(const QRectF& r) const { return horizontal() ? r.center().x() : r.center().y(); }
    double sizeAlong(const QRectF& r) const { return horizontal() ? r.width() : r.height(); }
    double minAcross(const QRectF& r) const { return horizontal() ? r.top() : r.left(); }
    double maxAcross(const QRectF& r) const { return horizontal() ? r.bottom() : r.right(); }
    double midAcross(const QRectF& r) const { return horizontal() ? r.center().y() : r.center().x(); }
    QPointF point(double along, double across) const
    {
        return horizontal() ? QPointF(along, across) : QPointF(across, along);
    }
    QRectF moved(const QRectF& r, double delta) const { return r.translated(point(delta, 0)); }
    double overlapAcross(const QRectF& a, const QRectF& b) const
    {
        // Negative when the two are apart on the other axis, so callers can test for a real
        // overlap with one comparison.
        return std::min(maxAcross(a), maxAcross(b)) - std::max(minAcross(a), minAcross(b));
    }
};

void compete(std::optional<SnapAxisCandidate>& best, SnapAxisCandidate candidate, double threshold)
{
    // The threshold is inclusive, and a candidate beyond it is dropped even when there is no
    // other.
    if (candidate.distance <= threshold && isBetter(candidate, best)) {
        best = std::move(candidate);
    }
}

SnapAxisCandidate candidate(double delta, int priority, std::vector<SnapGuide> guides)
{
    return { delta, std::abs(delta), priority, std::move(guides) };
}

} // namespace

double threshold(double previewScale)
{
    // The threshold is fixed on screen, so it grows in canvas units as the preview shrinks: at
    // scale 0.5 it is twice the constant. This branch avoids dividing by zero or a negative scale,
    // and the lower limit below keeps snapping at 1 canvas unit or more when zoomed in.
    if (previewScale <= 0.0001) {
        return snapThresholdInScreenPoints / 0.0001;
    }
    return std::max(1.0, snapThresholdInScreenPoints / previewScale);
}

bool isBetter(const SnapAxisCandidate& candidate, const std::optional<SnapAxisCandidate>& best)
{
    if (!best) {
        return true;
    }
    if (candidate.distance < best->distance - tieTolerance) {
        return true;
    }
    // Distances within the tolerance count as equal and the higher priority wins. With equal
    // priority the earlier candidate stays, so the order of competing matters. Priorities in use
    // are 1 for a repeated gap, 2 for edges and for centring between two images, 3 for centre
    // lines and 4 for the canvas centre.
    return std::abs(candidate.distance - best->distance) <= tieTolerance && candidate.priority > best->priority;
}

std::optional<QRectF> unionRect(const std::vector<QRectF>& rects)
{
    if (rects.empty()) {
        return std::nullopt;
    }
    QRectF result = rects.front();
    for (const QRectF& rect : rects) {
        result = result.united(rect);
    }
    return result;
}

SnapGuide spacingGuide(Axis axis, const QRectF& a, const QRectF& b)
{
    const AxisGeometry g { axis };
    // The arguments may come in either order; the line runs from the end of the first rectangle to
    // the start of the second.
    const bool aFirst = g.maxAlong(a) <= g.minAlong(b);
    const QRectF& first = aFirst ? a : b;
    const QRectF& second = aFirst ? b : a;
    const double lo = std::max(g.minAcross(a), g.minAcross(b));
    const double hi = std::min(g.maxAcross(a), g.maxAcross(b));
    // The line sits in the middle of the shared stretch: 0 to 100 and 60 to 200 share 60 to 100,
    // so it is at 80. Without a shared stretch it lies halfway between the two centres.
    const double across = lo < hi ? (lo + hi) / 2 : (g.midAcross(a) + g.midAcross(b)) / 2;
    return { g.point(g.maxAlong(first), across), g.point(g.minAlong(second), across), SnapGuideStyle::spacing };
}

std::vector<GapReference> gapReferences(Axis axis, const std::vector<QRectF>& rects)
{
    const AxisGeometry g { axis };
    std::vector<GapReference> gaps;
    for (const QRectF& a : rects) {
        for (const QRectF& c : rects) {
            const double gap = g.minAlong(c) - g.maxAlong(a);
            // Every ordered pair counts, not just neighbours. Images at 0 to 100, 120 to 220 and
            // 240 to 340 give gaps of 20, 20 and 140. Pairs that barely overlap across the axis,
            // or touch, set no spacing to repeat.
            if (g.minAlong(c) >= g.maxAlong(a) && g.overlapAcross(a, c) > 1 && gap >= 1) {
                gaps.push_back({ gap, a, c });
            }
        }
    }
    return gaps;
}

std::vector<SnapAxisCandidate> spacingCandidates(
    Axis axis, const QRectF& moving, const std::vector<QRectF>& references, double threshold)
{
    const AxisGeometry g { axis };
    std::vector<SnapAxisCandidate> candidates;
    const std::vector<GapReference> gaps = gapReferences(axis, references);
    for (const QRectF& r : references) {
        // An image that is not beside the moving one has no visible gap to it.
        if (g.overlapAcross(moving, r) <= 1) {
            continue;
        }
        for (const GapReference& gap : gaps) {
            const SnapGuide existing = spacingGuide(axis, gap.leading, gap.trailing);
            if (g.minAlong(moving) >= g.maxAlong(r)) {
                // Moves the image so its gap after r equals the reference: with a gap of 20, r
                // ending at 220 and the image starting at 237, the delta is 20 - 17 = 3.
                const double delta = gap.gap - (g.minAlong(moving) - g.maxAlong(r));
                if (std::abs(delta) <= threshold) {
                    candidates.push_back(
                        candidate(delta, 1, { spacingGuide(axis, r, g.moved(moving, delta)), existing }));
                }
            }
            if (g.minAlong(r) >= g.maxAlong(moving)) {
                // The mirrored case, with the image before r: if r starts at 300 and the image
                // ends at 283, a gap of 20 gives 280 - 283 = -3.
                const double delta = (g.minAlong(r) - gap.gap) - g.maxAlong(moving);
                if (std::abs(delta) <= threshold) {
                    candidates.push_back(
                        candidate(delta, 1, { spacingGuide(axis, g.moved(moving, delta), r), existing }));
                }
            }
        }
    }
    for (const QRectF& r1 : references) {
        for (const QRectF& r2 : references) {
            if (g.maxAlong(r1) > g.minAlong(r2)) {
                continue;
            }
            // Being beside one of the two is enough for centring; the pair is skipped only when
            // the image is beside neither.
            if (g.overlapAcross(moving, r1) <= 1 && g.overlapAcross(moving, r2) <= 1) {
                continue;
            }
            const double space = g.minAlong(r2) - g.maxAlong(r1);
            if (space < g.sizeAlong(moving)) {
                continue;
            }
            // Splits the free space evenly. Between edges at 100 and 200, an image 40 wide gets 30
            // on both sides and belongs at 130; one standing at 127 moves by 3.
            const double delta = g.maxAlong(r1) + (space - g.sizeAlong(moving)) / 2 - g.minAlong(moving);
            if (std::abs(delta) <= threshold) {
                const QRectF moved = g.moved(moving, delta);
                candidates.push_back(
                    candidate(delta, 2, { spacingGuide(axis, r1, moved), spacingGuide(axis, moved, r2) }));
            }
        }
    }
    return candidates;
}

std::optional<SnapAxisCandidate> bestSnap(Axis axis, const QRectF& moving,
    const std::vector<QRectF>& alignmentReferences, const std::vector<QRectF>& spacingReferences, double threshold)
{
    const AxisGeometry g { axis };
    std::optional<SnapAxisCandidate> best;
    for (const QRectF& r : alignmentReferences) {
        const double from = std::min(g.minAcross(moving), g.minAcross(r)) - guideExtension;
        const double to = std::max(g.maxAcross(moving), g.maxAcross(r)) + guideExtension;
        // Compares like with like: start with start, centre with centre, end with end. The guide
        // spans both rectangles across the axis and sticks out at each end.
        const auto alignTo = [&](double target, double own, int priority) {
            const SnapGuide guide { g.point(target, from), g.point(target, to), SnapGuideStyle::alignment };
            compete(best, candidate(target - own, priority, { guide }), threshold);
        };
        alignTo(g.minAlong(r), g.minAlong(moving), 2);
        alignTo(g.midAlong(r), g.midAlong(moving), 3);
        alignTo(g.maxAlong(r), g.maxAlong(moving), 2);
    }
    // Spacing competes after alignment, so at equal distance and priority the alignment is kept.
    for (SnapAxisCandidate& spacing : spacingCandidates(axis, moving, spacingReferences, threshold)) {
        compete(best, std::move(spacing), threshold);
    }
    return best;
}

SnapResult snapResult(const QUuid& id, const ImageMergeLayout& layout, double threshold)
{
    const ImageMergeItemLayout* moving = layout.itemLayout(id);
    // An unknown id yields no shift and no guides.
    if (moving == nullptr) {
        return {};
    }
    const QRectF m = moving->imageRect;
    std::vector<QRectF> spacingReferences;
    std::vector<QRectF> slotRects;
    for (const ImageMergeItemLayout& itemLayout : layout.itemLayouts) {
        slotRects.push_back(itemLayout.slotRect);
        if (&itemLayout != moving) {
            spacingReferences.push_back(itemLayout.imageRect);
        }
    }
    std::vector<QRectF> alignmentReferences = spacingReferences;
    // The image's own slot is a reference too, so it can snap back to where the template put it.
    // It is left out of the spacing references, as it cannot keep a distance from itself.
    alignmentReferences.push_back(moving->slotRect);
    // Dereferencing is valid because the moving item was found, so there is at least one slot.
    alignmentReferences.push_back(*unionRect(slotRects));

    SnapResult result;
    const QSizeF canvas = layout.canvasSize;
    for (const Axis axis : { Axis::horizontal, Axis::vertical }) {
        const AxisGeometry g { axis };
        auto best = bestSnap(axis, m, alignmentReferences, spacingReferences, threshold);
        const double canvasAlong = g.horizontal() ? canvas.width() : canvas.height();
        const double canvasAcross = g.horizontal() ? canvas.height() : canvas.width();
        const SnapGuide centreGuide { g.point(canvasAlong / 2, 0), g.point(canvasAlong / 2, canvasAcross),
            SnapGuideStyle::alignment };
        // The canvas centre has the highest priority, so it wins a tie against anything bestSnap
        // found, but a clearly nearer candidate still beats it.
        compete(best, candidate(canvasAlong / 2 - g.midAlong(m), 4, { centreGuide }), threshold);
        // Each axis fills its own component and adds its guides; an axis without a candidate keeps
        // a shift of 0.
        if (best) {
            (g.horizontal() ? result.delta.rx() : result.delta.ry()) = best->delta;
            result.guides.insert(result.guides.end(), best->guides.begin(), best->guides.end());
        }
    }
    return result;
}

void drawGuides(QPainter& painter, const std::vector<SnapGuide>& guides, const QRectF& outputRect, double scale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const SnapGuide& guide : guides) {
        const bool alignment = guide.style == SnapGuideStyle::alignment;
        QColor color = alignment ? ImageMergeRenderer::selectionBlue() : QColor(255, 149, 0);
        // Line widths and dash lengths are in view units and stay the same at every zoom; only the
        // end points are scaled.
        color.setAlphaF(alignment ? 0.9f : 0.92f);
        const double width = alignment ? 1.5 : 1.4;
        QPen pen(color, width, Qt::CustomDashLine, Qt::RoundCap);
        // Qt counts dashes in pen widths.
        pen.setDashPattern(alignment ? QList<qreal> { 7 / width, 4 / width } : QList<qreal> { 3 / width, 4 / width });
        pen.setDashOffset(0);
        painter.setPen(pen);
        painter.drawLine(outputRect.topLeft() + guide.start * scale, outputRect.topLeft() + guide.end * scale);
    }
    painter.restore();
}

} // namespace ImageMergeSnapping
