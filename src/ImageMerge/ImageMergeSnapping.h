#pragma once

#include "ImageMerge/ImageMergeLayout.h"

#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <optional>
#include <vector>

class QPainter;

// Pulls a dragged image onto nearby edges, centres and equal gaps, per axis.
// Everything is in canvas units (y down); only the threshold comes from view
// points. The nearest candidate within the threshold wins; at equal distance
// (within 0.0001) the higher priority wins.
namespace ImageMergeSnapping {

inline constexpr double snapThresholdInScreenPoints = 8;
inline constexpr double guideExtension = 28;
inline constexpr double tieTolerance = 0.0001;

enum class SnapGuideStyle { alignment, spacing };

struct SnapGuide {
    QPointF start;
    QPointF end;
    SnapGuideStyle style = SnapGuideStyle::alignment;
    bool operator==(const SnapGuide&) const = default;
};

// An existing gap: `leading` lies before `trailing` along the axis and they
// overlap across it.
struct GapReference {
    double gap = 0;
    QRectF leading;
    QRectF trailing;
};

struct SnapAxisCandidate {
    double delta = 0;
    double distance = 0;
    int priority = 0;
    std::vector<SnapGuide> guides;
};

struct SnapResult {
    QPointF delta;
    std::vector<SnapGuide> guides;
};

enum class Axis { horizontal, vertical };

// The threshold in canvas units for a preview scale.
double threshold(double previewScale);

// Whether the candidate replaces the current best.
bool isBetter(const SnapAxisCandidate& candidate, const std::optional<SnapAxisCandidate>& best);

SnapResult snapResult(const QUuid& id, const ImageMergeLayout& layout, double threshold);

std::optional<SnapAxisCandidate> bestSnap(Axis axis, const QRectF& moving,
    const std::vector<QRectF>& alignmentReferences, const std::vector<QRectF>& spacingReferences, double threshold);
std::vector<SnapAxisCandidate> spacingCandidates(
    Axis axis, const QRectF& moving, const std::vector<QRectF>& references, double threshold);
std::vector<GapReference> gapReferences(Axis axis, const std::vector<QRectF>& rects);
SnapGuide spacingGuide(Axis axis, const QRectF& a, const QRectF& b);
std::optional<QRectF> unionRect(const std::vector<QRectF>& rects);

// The guides over a preview whose canvas sits at outputRect with the scale
// (view y down).
void drawGuides(QPainter& painter, const std::vector<SnapGuide>& guides, const QRectF& outputRect, double scale);

} // namespace ImageMergeSnapping
