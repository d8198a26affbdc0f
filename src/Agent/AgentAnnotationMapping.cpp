/*
 * Turns one decoded spec entry into an editor annotation. makeAnnotation picks a branch by
 * normalized type, gathers its input through the require and resolved helpers, converts positions
 * from top-left pixels to the canvas with the mapper, and returns a shared annotation. Optional
 * fields that are absent get a default chosen by the branch, while a missing required field or an
 * unsupported keyword ends the call with an AgentCLIError. The entry itself is never changed, so
 * it can be built more than once.
 */
#include "Agent/AgentAnnotationDocument.h"
#include "Agent/AgentExcerpt.h"
#include "Agent/AgentCLIError.h"
#include "Agent/AgentColor.h"
#include "Agent/AgentCoordinateMapper.h"
#include "Agent/AgentLimits.h"
#include "Agent/AgentSpecification.h"

#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/EllipseAnnotation.h"
#include "Editor/Annotations/LineAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MarkerAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/MosaicTool.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/PenAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/RoughShapeStyle.h"
#include "Editor/Annotations/ShapeDrawing.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Utilities/PointImage.h"

#include <QFont>
#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace {

// Upper bounds that keep absurd documents from hanging the renderer.
constexpr double kMaxLineWidth = 1000;
constexpr double kMaxFontSize = 2000;
constexpr double kMaxBlockSize = 4096;
constexpr double kMaxRadius = 10000;
constexpr double kMaxZoom = 64;
// Applied on both sides of zero. It lies well inside the range of int, so the number branch can
// narrow a checked value without losing digits.
constexpr qint64 kMaxBadgeNumber = 999999;

// Being noreturn lets the value-returning functions below end in a call to fail with no return
// statement after it.
[[noreturn]] void fail(const QString& message)
{
    throw AgentCLIError::failure(message);
}

// Makes keyword matching ignore case and outer whitespace: " Double-Ended " becomes
// "double-ended". Inner spaces stay, so "double ended" matches no arrow style.
QString normalizedValue(const QString& value)
{
    return value.trimmed().toLower();
}

// Draws again on zero, so RoughShapeStyle::make is handed a nonzero seed. The seed does not come
// from the spec, so building the same entry twice draws a new one each time.
std::uint64_t randomSeed()
{
    std::uint64_t seed = 0;
    while (seed == 0) {
        seed = QRandomGenerator::global()->generate64();
    }
    return seed;
}

QRectF requireRect(const AgentAnnotationSpec& spec, const AgentCoordinateMapper& mapper)
{
    if (!spec.rect) {
        fail(AgentExcerpt::of(spec.type) + QStringLiteral(" annotation is missing rect"));
    }
    return mapper.canvasRect(*spec.rect);
}

// Keeps absence visible: a point that was not given stays nullopt instead of turning into a point
// at the origin.
std::optional<QPointF> mappedPoint(const std::optional<AgentPoint>& point, const AgentCoordinateMapper& mapper)
{
    if (!point) {
        return std::nullopt;
    }
    return mapper.point(*point);
}

std::optional<QPointF> controlOf(const AgentAnnotationSpec& spec, const AgentCoordinateMapper& mapper)
{
    // controlPoint wins when both spellings are present; control is then ignored without a fault.
    return mappedPoint(spec.controlPoint ? spec.controlPoint : spec.control, mapper);
}

} // namespace

double AgentAnnotationSpec::positive(std::optional<double> value, double fallback, const QString& name, double limit)
{
    if (!value) {
        return fallback;
    }
    // The finite test is needed for NaN, which compares false with everything: it would pass both
    // the "<= 0" and the "> limit" test and be returned as valid.
    if (!std::isfinite(*value) || *value <= 0) {
        fail(QStringLiteral("Annotation ") + name + QStringLiteral(" must be a positive number"));
    }
    if (*value > limit) {
        fail(QStringLiteral("Annotation ") + name + QStringLiteral(" must be at most ") + QString::number(limit));
    }
    return *value;
}

// from wins over start when both are given. The fault names only from, the preferred key.
AgentPoint AgentAnnotationSpec::requireStartPoint() const
{
    if (from) {
        return *from;
    }
    if (start) {
        return *start;
    }
    fail(AgentExcerpt::of(type) + QStringLiteral(" annotation is missing from"));
}

AgentPoint AgentAnnotationSpec::requireEndPoint() const
{
    if (to) {
        return *to;
    }
    if (end) {
        return *end;
    }
    fail(AgentExcerpt::of(type) + QStringLiteral(" annotation is missing to"));
}

// The fallback covers only an absent color. A color that is present but cannot be parsed is a
// fault, not a silent default.
QColor AgentAnnotationSpec::resolvedColor(const QColor& fallback) const
{
    if (!color) {
        return fallback;
    }
    if (const auto parsed = AgentColor::parse(*color)) {
        return *parsed;
    }
    fail(QStringLiteral("Invalid annotation color ") + AgentExcerpt::of(*color));
}

ArrowStyle AgentAnnotationSpec::resolvedArrowStyle() const
{
    if (!style) {
        return ArrowStyle::tapered;
    }
    const QString v = normalizedValue(*style);
    if (v == QLatin1String("tapered")) {
        return ArrowStyle::tapered;
    }
    if (v == QLatin1String("doubleended") || v == QLatin1String("double-ended") || v == QLatin1String("double")) {
        return ArrowStyle::doubleEnded;
    }
    if (v == QLatin1String("line")) {
        return ArrowStyle::line;
    }
    if (v == QLatin1String("dottail") || v == QLatin1String("dot-tail") || v == QLatin1String("dot")) {
        return ArrowStyle::dotTail;
    }
    // Quotes the style as written, not the normalized form, so that the user can find it in the
    // spec.
    fail(QStringLiteral("Unsupported annotation arrow style ") + AgentExcerpt::of(*style));
}

ShapeFillMode AgentAnnotationSpec::resolvedFillMode() const
{
    if (!fillMode) {
        // fill counts only when fillMode is absent: fill true with fillMode "none" gives none. The
        // boolean can reach opaque and none; translucent needs fillMode.
        return fill.value_or(false) ? ShapeFillMode::opaque : ShapeFillMode::none;
    }
    const QString v = normalizedValue(*fillMode);
    if (v == QLatin1String("none")) {
        return ShapeFillMode::none;
    }
    if (v == QLatin1String("opaque") || v == QLatin1String("solid")) {
        return ShapeFillMode::opaque;
    }
    if (v == QLatin1String("translucent") || v == QLatin1String("transparent")) {
        return ShapeFillMode::translucent;
    }
    fail(QStringLiteral("Unsupported annotation fillMode ") + AgentExcerpt::of(*fillMode));
}

ShapeStrokeStyle AgentAnnotationSpec::resolvedStrokeStyle() const
{
    if (!strokeStyle) {
        return ShapeStrokeStyle::standard;
    }
    // Static, so the list is built on the first call that has a strokeStyle and reused afterwards.
    static const QStringList rounded { QStringLiteral("rounded"), QStringLiteral("round"),
        QStringLiteral("roundedrect"), QStringLiteral("rounded-rect"), QStringLiteral("roundedrectangle"),
        QStringLiteral("rounded-rectangle") };
    const QString v = normalizedValue(*strokeStyle);
    if (v == QLatin1String("standard")) {
        return ShapeStrokeStyle::standard;
    }
    if (rounded.contains(v)) {
        return ShapeStrokeStyle::rounded;
    }
    if (v == QLatin1String("handdrawn") || v == QLatin1String("hand-drawn") || v == QLatin1String("rough")) {
        return ShapeStrokeStyle::handDrawn;
    }
    fail(QStringLiteral("Unsupported annotation strokeStyle ") + AgentExcerpt::of(*strokeStyle));
}

// Radians win over rotationDegrees, which wins over rotation, itself in degrees. A value that is
// not finite is passed over like an absent one, and the next key gets its turn; with none left the
// result is 0.
double AgentAnnotationSpec::resolvedRotation() const
{
    // Reduced to one turn first: the sine of a huge angle is meaningless, and
    // the drawing transform turns it into nothing drawn at all.
    if (rotationRadians && std::isfinite(*rotationRadians)) {
        return std::remainder(*rotationRadians, 2 * std::numbers::pi);
    }
    if (rotationDegrees && std::isfinite(*rotationDegrees)) {
        // std::remainder takes off the nearest whole number of turns, so the result lies between
        // -180 and 180 degrees: 270 becomes -90 and 450 becomes 90, then about -1.571 and 1.571
        // radians.
        return std::remainder(*rotationDegrees, 360.0) * std::numbers::pi / 180.0;
    }
    if (rotation && std::isfinite(*rotation)) {
        return std::remainder(*rotation, 360.0) * std::numbers::pi / 180.0;
    }
    return 0;
}

QPainterPath AgentAnnotationSpec::smoothedPath(const AgentCoordinateMapper& mapper) const
{
    // An empty list counts as missing, so the smoothing code gets at least one point.
    if (!points || points->empty()) {
        fail(AgentExcerpt::of(type) + QStringLiteral(" annotation is missing points"));
    }
    return ShapeDrawing::smoothedPath(mapper.points(*points));
}

// Each branch stops at its first fault, so the order of its lines decides which message a spec
// with two faults produces. Fields that a type does not read are ignored here without a fault.
AnnotationPtr AgentAnnotationSpec::makeAnnotation(
    const AgentCoordinateMapper& mapper, const PointImage& baseImage, int index) const
{
    const QString kind = AgentSpecification::normalizedType(type);
    // One upper limit for all types, with the default left to the branch: 5 for arrows and
    // markers, 4 for the others that have a line width.
    const auto lineWidthOr
        = [this](double fallback) { return positive(lineWidth, fallback, QStringLiteral("lineWidth"), kMaxLineWidth); };

    if (kind == QLatin1String("rect")) {
        const QRectF r = requireRect(*this, mapper);
        const QColor c = resolvedColor(AgentColor::defaultRed());
        const double w = lineWidthOr(4);
        const ShapeFillMode fillModeValue = resolvedFillMode();
        const ShapeStrokeStyle strokeValue = resolvedStrokeStyle();
        // The rough style is made whatever the stroke style is. It takes the mapped rect and the
        // checked width, so both must be resolved first.
        return std::make_shared<RectAnnotation>(
            r, c, w, fillModeValue, strokeValue, RoughShapeStyle::make(randomSeed(), r, w), resolvedRotation());
    }
    if (kind == QLatin1String("ellipse")) {
        const QRectF r = requireRect(*this, mapper);
        ShapeStrokeStyle strokeValue = resolvedStrokeStyle();
        // An ellipse has no corners to round, so rounded is accepted and passed on as standard.
        if (strokeValue == ShapeStrokeStyle::rounded) {
            strokeValue = ShapeStrokeStyle::standard;
        }
        const QColor c = resolvedColor(AgentColor::defaultRed());
        const double w = lineWidthOr(4);
        const ShapeFillMode fillModeValue = resolvedFillMode();
        return std::make_shared<EllipseAnnotation>(
            r, c, w, fillModeValue, strokeValue, RoughShapeStyle::make(randomSeed(), r, w), resolvedRotation());
    }
    if (kind == QLatin1String("arrow")) {
        const QPointF a = mapper.point(requireStartPoint());
        const QPointF b = mapper.point(requireEndPoint());
        const QColor c = resolvedColor(AgentColor::defaultRed());
        const double w = lineWidthOr(5);
        // The control point is optional and stays nullopt when neither of its keys is given.
        return std::make_shared<ArrowAnnotation>(a, b, c, w, resolvedArrowStyle(), controlOf(*this, mapper));
    }
    if (kind == QLatin1String("line")) {
        const QPointF a = mapper.point(requireStartPoint());
        const QPointF b = mapper.point(requireEndPoint());
        const QColor c = resolvedColor(AgentColor::defaultRed());
        return std::make_shared<LineAnnotation>(a, b, c, lineWidthOr(4));
    }
    if (kind == QLatin1String("text")) {
        if (!text) {
            fail(QStringLiteral("Text annotation is missing text"));
        }
        // QString::size counts UTF-16 code units, so a character outside the basic plane, such as
        // most emoji, counts as two.
        if (text->size() > AgentLimits::maxTextLength) {
            fail(QStringLiteral("Annotation text must be at most %1 characters").arg(AgentLimits::maxTextLength));
        }
        const double size = positive(fontSize, 24, QStringLiteral("fontSize"), kMaxFontSize);
        std::optional<AgentPoint> topLeft = at;
        // Only the corner of rect is used as a stand-by for at; its width and height have no
        // effect on the text.
        if (!topLeft && rect) {
            topLeft = AgentPoint { rect->x, rect->y };
        }
        if (!topLeft) {
            fail(QStringLiteral("Text annotation is missing at"));
        }
        const QColor c = resolvedColor(AgentColor::defaultRed());
        // The canvas has its origin at the bottom, so the text's origin is its lower edge and
        // depends on the measured height. In an image 600 high, y = 100 and a height of 30 give
        // 600 - 100 - 30 = 470. Measure with the same font size the annotation gets, or the top
        // edge will drift from the requested y.
        const double h = TextAnnotation::editorSize(*text, TextAnnotation::textFont(size, std::nullopt)).height();
        const QPointF origin(topLeft->x, mapper.imageSize.height() - topLeft->y - h);
        auto annotation = std::make_shared<TextAnnotation>(*text, origin, c, size, std::nullopt, resolvedRotation());
        // Set after construction, which is why the pointer is to a non-const annotation until it
        // is returned. The tip is stored even when callout is false.
        annotation->hasStroke = stroke.value_or(false);
        annotation->hasCallout = callout.value_or(false);
        annotation->calloutTip = mappedPoint(tip, mapper);
        return annotation;
    }
    if (kind == QLatin1String("number")) {
        if (!center) {
            fail(QStringLiteral("Number annotation is missing center"));
        }
        const QColor c = resolvedColor(AgentColor::defaultRed());
        // Must come before the cast to int below, which would otherwise narrow a 64-bit value
        // unchecked.
        if (number && (*number < -kMaxBadgeNumber || *number > kMaxBadgeNumber)) {
            fail(QStringLiteral("Annotation number must be between -%1 and %1").arg(kMaxBadgeNumber));
        }
        // Without a number the badge takes its position among all entries, not among badges: the
        // third entry, index 2, shows 3 even if the first two are arrows.
        return std::make_shared<NumberAnnotation>(mapper.point(*center), mappedPoint(tip, mapper),
            controlOf(*this, mapper), int(number.value_or(index + 1)), c, 5.0);
    }
    if (kind == QLatin1String("spotlight")) {
        // Carries only the rect; the renderer collects these and draws their dimming itself.
        return std::make_shared<SpotlightAnnotation>(requireRect(*this, mapper));
    }
    if (kind == QLatin1String("mosaic") || kind == QLatin1String("blur")) {
        const QRectF r = requireRect(*this, mapper);
        const double block = positive(blockSize, 12, QStringLiteral("blockSize"), kMaxBlockSize);
        const MosaicStyle mosaicStyle = kind == QLatin1String("blur") ? MosaicStyle::blur : MosaicStyle::pixelate;
        // The radius falls back to the block size and is then held between 1 and 48: a block of
        // 100 without a radius gives 48, and a radius of 0.5 gives 1. Above kMaxRadius it is
        // refused, not clamped.
        const double blurRadius = std::clamp(positive(radius, block, QStringLiteral("radius"), kMaxRadius), 1.0, 48.0);
        // Checking only: whether the rect reaches the image is all there is to know.
        if (baseImage.pixels.isNull()) {
            // Clipping to the image accepts a rect that hangs over an edge: one spanning x 90 to
            // 110 on an image 100 wide keeps a width of 10. The annotation made here has no image
            // and serves only as proof that the entry is valid.
            const QRectF covered = r.intersected(QRectF(QPointF(0, 0), mapper.imageSize));
            if (covered.width() > 0 && covered.height() > 0) {
                return std::make_shared<MosaicAnnotation>(covered, PointImage(), block, mosaicStyle, blurRadius);
            }
        }
        // Without pixels this is reached only when the rect misses the image. The region then
        // stays empty and the check fails with the same message as a render that gets no region.
        const auto region = baseImage.pixels.isNull()
            ? std::nullopt
            : MosaicTool::createMosaicRegion(r, mapper.imageSize, baseImage, block, mosaicStyle, blurRadius);
        if (!region) {
            fail(mosaicStyle == MosaicStyle::blur ? QStringLiteral("Could not create blur annotation")
                                                  : QStringLiteral("Could not create mosaic annotation"));
        }
        // Takes the rect returned with the region, not the requested r, so that the area and its
        // image belong together.
        return std::make_shared<MosaicAnnotation>(region->rect, region->pixelatedImage, block, mosaicStyle, blurRadius);
    }
    if (kind == QLatin1String("magnifier")) {
        if (!center) {
            fail(QStringLiteral("Magnifier annotation is missing center"));
        }
        const double lensRadius = positive(radius, 64, QStringLiteral("radius"), kMaxRadius);
        const QColor c = resolvedColor(AgentColor::defaultRed());
        const double w = lineWidthOr(4);
        const double z = positive(zoom, 2, QStringLiteral("zoom"), kMaxZoom);
        // This also runs while only checking, when baseImage has a size but no pixels, so the
        // constructor and keepOnlySampledPixels have to accept a null image.
        auto magnifier = std::make_shared<MagnifierAnnotation>(
            mapper.point(*center), lensRadius, c, w, z, baseImage, mappedPoint(source, mapper));
        // Holding the whole input would make the renderer copy it before drawing.
        magnifier->keepOnlySampledPixels(QRectF(QPointF(0, 0), mapper.imageSize));
        return magnifier;
    }
    if (kind == QLatin1String("pen")) {
        const QPainterPath path = smoothedPath(mapper);
        const QColor c = resolvedColor(AgentColor::defaultRed());
        return std::make_shared<PenAnnotation>(path, c, lineWidthOr(4), resolvedRotation());
    }
    if (kind == QLatin1String("marker")) {
        const QPainterPath path = smoothedPath(mapper);
        const QColor c = resolvedColor(AgentColor::defaultYellow());
        return std::make_shared<MarkerAnnotation>(path, c, lineWidthOr(5), resolvedRotation());
    }
    // Reached when the normalized type matches no branch. A new type needs a branch above this
    // line.
    fail(QStringLiteral("Unsupported annotation type ") + AgentExcerpt::of(type));
}
