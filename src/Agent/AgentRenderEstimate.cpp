/*
 * Works out what a render will cost from the spec and the image size. costOf() turns each
 * annotation into the pixels its box covers, plus flags for costs the document shares; of() adds
 * these up, follows the pixel count through drawing, crop, frame and encoding, and takes the most
 * expensive stage as the peak; check() holds the result against AgentLimits. Missing geometry does
 * not stop the estimate: it counts as no pixels or as a point at the origin.
 */
#include "Agent/AgentRenderEstimate.h"

#include "Agent/AgentAnnotationDocument.h"
#include "Agent/AgentCLIError.h"
#include "Agent/AgentImageFinish.h"
#include "Agent/AgentLimits.h"
#include "Agent/AgentSpecification.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// The process itself: Qt, fonts and the encoder's own buffers.
constexpr qint64 kBaselineBytes = 96 * kMiB;
// Sizes beyond these are refused by the mapping anyway.
constexpr double kMaxWidth = 1000;
constexpr double kMaxFontSize = 2000;
constexpr double kMaxRadius = 10000;

// The smallest rectangle that holds the points, in spec coordinates.
QRectF pointHull(const std::vector<AgentPoint>& points)
{
    // An empty list leaves all four edges at 0, which is a zero-sized rectangle at the origin.
    double left = 0, top = 0, right = 0, bottom = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const AgentPoint& p = points[i];
        left = i == 0 ? p.x : std::min(left, p.x);
        right = i == 0 ? p.x : std::max(right, p.x);
        top = i == 0 ? p.y : std::min(top, p.y);
        bottom = i == 0 ? p.y : std::max(bottom, p.y);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF hull(std::initializer_list<std::optional<AgentPoint>> points)
{
    std::vector<AgentPoint> present;
    for (const auto& p : points) {
        if (p) {
            present.push_back(*p);
        }
    }
    return pointHull(present);
}

QRectF toRect(const AgentRect& r)
{
    return QRectF(r.x, r.y, r.width, r.height).normalized();
}

// A rotated box stays inside the square of its diagonal around its centre.
QRectF turned(const QRectF& box, double rotation)
{
    if (rotation == 0) {
        return box;
    }
    // A 30 x 40 box has a diagonal of 50, so a 50 x 50 square around the same centre holds it at
    // any angle.
    const double d = std::hypot(box.width(), box.height());
    return QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
}

// A missing, non-finite, zero or negative size takes the fallback, and a size above the cap is cut
// to it, so one huge number cannot blow up the box.
double width(const std::optional<double>& value, double fallback, double cap = kMaxWidth)
{
    return value && std::isfinite(*value) && *value > 0 ? std::min(*value, cap) : fallback;
}

// Pixels of the image that the box covers; a box that cannot be measured
// covers the whole image.
qint64 coveredPixels(const QRectF& box, double spread, QSize image)
{
    const QRectF bounds(0, 0, image.width(), image.height());
    const QRectF grown = box.adjusted(-spread, -spread, spread, spread);
    if (!std::isfinite(grown.left()) || !std::isfinite(grown.top()) || !std::isfinite(grown.width())
        || !std::isfinite(grown.height())) {
        return qint64(image.width()) * image.height();
    }
    const QRectF inside = grown.intersected(bounds);
    // Rounding up and the extra 1 allow for partly covered pixels. A 100 x 50 box at (10, 10) with
    // spread 4 grows to 108 x 58 and counts 109 * 59 = 6431 pixels; a box outside the image counts
    // 0.
    return inside.isEmpty() ? 0 : qint64(std::ceil(inside.width() + 1)) * qint64(std::ceil(inside.height() + 1));
}

// The pixel counts are summed over the document, while the two flags are joined with "or", because
// their cost arises once however many annotations set them.
struct AnnotationCost {
    qint64 pixels = 0;
    // Pixels of a mosaic or blur copy kept until drawing.
    qint64 copyPixels = 0;
    bool readsOriginal = false;
    bool dims = false;
};

AnnotationCost costOf(const AgentAnnotationSpec& a, QSize image)
{
    const QString kind = AgentSpecification::normalizedType(a.type);
    AnnotationCost cost;
    const auto cover = [&](const QRectF& box, double spread) { cost.pixels = coveredPixels(box, spread, image); };
    if (kind == QLatin1String("rect") || kind == QLatin1String("ellipse")) {
        if (a.rect) {
            cover(turned(toRect(*a.rect), a.resolvedRotation()), width(a.lineWidth, 4));
        }
    } else if (kind == QLatin1String("arrow") || kind == QLatin1String("line")) {
        const double w = width(a.lineWidth, kind == QLatin1String("arrow") ? 5 : 4);
        cover(hull({ a.from, a.to, a.start, a.end, a.control, a.controlPoint }), 3 * w + 20);
    } else if (kind == QLatin1String("text")) {
        const std::optional<AgentPoint> at = a.at ? a.at
            : a.rect                              ? std::optional(AgentPoint { a.rect->x, a.rect->y })
                                                  : std::nullopt;
        if (at && a.text) {
            // Every character at most a square of the font size, lines 1.5 apart.
            const double size = width(a.fontSize, 24, kMaxFontSize);
            // Two lines of at most 5 characters at size 24 make a block 120 wide and 2 * 24 * 1.5
            // = 72 high.
            const QStringList lines = a.text->split(QLatin1Char('\n'));
            qsizetype longest = 0;
            for (const QString& line : lines) {
                longest = std::max(longest, line.size());
            }
            const QRectF block(at->x, at->y, longest * size, lines.size() * size * 1.5);
            const QRectF text = turned(block, a.resolvedRotation());
            cover(a.tip ? text.united(hull({ at, a.tip })) : text, size / 4);
        }
    } else if (kind == QLatin1String("number")) {
        cover(hull({ a.center, a.tip, a.control, a.controlPoint }), 64);
    } else if (kind == QLatin1String("spotlight")) {
        cost.dims = true;
    } else if (kind == QLatin1String("mosaic") || kind == QLatin1String("blur")) {
        if (a.rect) {
            cover(toRect(*a.rect), 0);
            // Taken before the doubling below: the copy holds the area once, while a blur is
            // charged twice for drawing. A 100 x 100 blur well inside the image counts 10201 copy
            // pixels and 20402 drawn ones.
            cost.copyPixels = cost.pixels;
            if (kind == QLatin1String("blur")) {
                cost.pixels *= 2;
            }
        }
    } else if (kind == QLatin1String("magnifier")) {
        const double r = width(a.radius, 64, kMaxRadius);
        const double w = width(a.lineWidth, 4);
        cover(hull({ a.center, a.source }), r + w);
        cost.readsOriginal = true;
    } else if (kind == QLatin1String("pen") || kind == QLatin1String("marker")) {
        if (a.points && !a.points->empty()) {
            const double w = width(a.lineWidth, kind == QLatin1String("marker") ? 5 : 4);
            // A marker renders at 6 times its width, as the schema states, so the default width of
            // 5 widens the box by 30 on each side.
            cover(turned(pointHull(*a.points), a.resolvedRotation()), kind == QLatin1String("marker") ? 6 * w : w);
        }
    }
    return cost;
}

} // namespace

AgentRenderEstimate AgentRenderEstimate::of(
    const AgentAnnotationDocument& document, const AgentImageFinish& finish, QSize imageSize)
{
    // Widened before multiplying, since an int product would overflow from about 46341 x 46341
    // pixels.
    const qint64 n = qint64(imageSize.width()) * imageSize.height();
    AgentRenderEstimate estimate;
    qint64 copies = 0;
    qint64 largestCopy = 0;
    bool keepsOriginal = false;
    bool dims = false;
    for (const AgentAnnotationSpec& a : document.annotations) {
        const AnnotationCost cost = costOf(a, imageSize);
        estimate.drawnPixels += cost.pixels;
        copies += cost.copyPixels;
        largestCopy = std::max(largestCopy, cost.copyPixels);
        keepsOriginal = keepsOriginal || cost.readsOriginal;
        dims = dims || cost.dims;
    }
    if (dims) {
        estimate.drawnPixels += n;
    }
    // Drawing happens on the input itself; a magnifier needs the original kept
    // beside it, and mosaics their copies plus the work area of one.
    const qint64 drawing = 4 * n + (keepsOriginal ? 4 * n : 0) + 4 * copies + 8 * largestCopy;

    // The pixel count of the image as it leaves each stage: first the input, then the crop, then
    // the frame. The order of the blocks below matters because each starts from the value the last
    // one left.
    qint64 finished = n;
    qint64 finishing = 0;
    if (finish.crop && finish.crop->size() == 4) {
        finished = (*finish.crop)[2] * (*finish.crop)[3];
        finishing = 4 * n + 4 * finished;
    }
    if (finish.beautify) {
        const qint64 p = std::max<qint64>(0, finish.beautify->resolvedPadding());
        const qint64 w = finish.crop ? (*finish.crop)[2] : imageSize.width();
        const qint64 h = finish.crop ? (*finish.crop)[3] : imageSize.height();
        // Padding is added on all four sides: 800 x 600 with padding 64 gives 928 x 728 = 675584
        // pixels. Framing then needs 4 * 480000 + 8 * 675584 = 7324672 bytes, which outweighs the
        // rounded copy's 8 * 480000.
        const qint64 framed = (w + 2 * p) * (h + 2 * p);
        // The rounded copy of the image, the frame, and the shadow's planes.
        finishing = std::max({ finishing, 8 * finished, 4 * finished + 8 * framed });
        finished = framed;
    }
    // The finished image and its PNG bytes, taken as a quarter of the raw size.
    const qint64 encoding = 4 * finished + finished;
    // The stages are taken as following one another, so the largest counts and not their sum. The
    // example above peaks while framing, at 7324672 bytes plus the 96 MiB baseline.
    estimate.peakBytes = std::max({ drawing, finishing, encoding }) + kBaselineBytes;
    return estimate;
}

void AgentRenderEstimate::check() const
{
    // Rounded up, so one byte over 1536 MiB is reported as 1537 and refused, while exactly 1536
    // passes.
    const qint64 mib = (peakBytes + kMiB - 1) / kMiB;
    if (mib > AgentLimits::maxRenderMiB) {
        throw AgentCLIError::failure(QStringLiteral("Rendering this spec would need about %1 MiB of memory, more than "
                                                    "the limit of %2 MiB; use smaller or fewer mosaic and blur areas, "
                                                    "a smaller crop or padding, or a smaller image")
                                         .arg(mib)
                                         .arg(AgentLimits::maxRenderMiB));
    }
    // Compared in exact pixels. The message rounds the need up and the limit down, so 1073741825
    // pixels read as 1074 against 1073 million and not as two equal figures.
    if (drawnPixels > AgentLimits::maxDrawnPixels) {
        throw AgentCLIError::failure(QStringLiteral("Rendering this spec would draw about %1 million pixels, more "
                                                    "than the limit of %2 million; use smaller or fewer annotations")
                                         .arg((drawnPixels + 999999) / 1000000)
                                         .arg(AgentLimits::maxDrawnPixels / 1000000));
    }
}
