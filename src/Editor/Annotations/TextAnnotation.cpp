/*
 * Lays out, paints and hit-tests text lines and their speech bubble in a space where y grows
 * upward. Layout runs from textFont through metrics to line heights and glyph boxes, all measured
 * on one shared reference image, so sizes do not depend on the painter. The bubble is built from
 * bodyRect: an anchor on its edge picks the side, the side gives the tail's base, and the tail is
 * spliced into the outline or added as a separate piece. Drawing, hit testing and bounds share
 * that background path, so a change to its shape reaches all three. Edits return changed copies.
 */
#include "Editor/Annotations/TextAnnotation.h"

#include "Editor/Annotations/YUpSurface.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Text is measured and shaped on one reference device, with the font sized so
// that one device pixel is one point, whatever the screen's DPI.
const QImage& referenceDevice()
{
    static const QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    return image;
}

QFont unitFont(const QFont& font)
{
    QFont sized(font);
    // Points become device pixels by dpi / 72, so the inverse is applied first: at 96 dpi a 20
    // point font is set to 15 points, which is 20 pixels.
    sized.setPointSizeF(font.pointSizeF() * 72.0 / referenceDevice().logicalDpiY());
    return sized;
}

QFontMetricsF metrics(const QFont& font)
{
    return QFontMetricsF(unitFont(font), &referenceDevice());
}

double lineWidth(const QString& line, const QFontMetricsF& fm)
{
    return line.isEmpty() ? 0.0 : std::ceil(fm.horizontalAdvance(line));
}

// The glyphs' box relative to the point a line is drawn at (the bottom-left
// of its line box, y up). An empty line is measured as "M".
QRectF glyphBox(const QString& line, const QFontMetricsF& fm)
{
    const QRectF tight = fm.tightBoundingRect(line.isEmpty() ? QStringLiteral("M") : line);
    // Qt's tight box is y-down from the baseline, so its bottom() is how far the glyphs reach
    // below the baseline. With descent 5, glyphs that end on the baseline start 5 above the line
    // box's bottom, and those reaching 4 below it start at 1.
    return QRectF(tight.left(), fm.descent() - tight.bottom(), tight.width(), tight.height());
}

// A fifth of the way toward centring the glyphs in their line box.
double verticalNudge(const QRectF& glyphs, double lineHeight)
{
    // For line height 24 and glyphs 10 high starting at 6, centring would need a shift of 1, so
    // the result is 0.2. Glyphs sitting above the centre give a negative shift.
    return ((lineHeight - glyphs.height()) * 0.5 - glyphs.top()) * 0.2;
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Distance of a Bézier control point from the end of a quarter arc of radius 1; calloutBubblePath
// scales it by the corner radius.
constexpr double quarterCircle = 0.5522847498307936;

QPainterPath roundedBody(const QRectF& r)
{
    const double radius = std::min({ 7.0, r.width() / 2, r.height() / 2 });
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

TextAnnotation::TextAnnotation(
    QString text, QPointF origin, QColor color, double fontSize, std::optional<QString> fontName, double rotation)
    : text(std::move(text))
    , origin(origin)
    , color(color)
    , fontSize(fontSize)
    , fontName(std::move(fontName))
    , angle(rotation)
{
}

QFont TextAnnotation::textFont(double fontSize, const std::optional<QString>& fontName)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A family that is not installed falls back to the system font rather than to whatever Qt
    // would substitute for it.
    if (fontName && !fontName->isEmpty() && QFontDatabase::hasFamily(*fontName)) {
        font = QFont(*fontName);
    }
    font.setWeight(QFont::Bold);
    // Qt refuses point sizes of 0 or less, so these become 1.
    font.setPointSizeF(fontSize > 0 ? fontSize : 1);
    return font;
}

QStringList TextAnnotation::lines(const QString& text)
{
    QString normalised = text;
    // The pair has to go first: replacing lone CRs first would turn one CR LF into two breaks and
    // add an empty line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList result = normalised.split(QLatin1Char('\n'));
    if (result.isEmpty()) {
        result.append(QString());
    }
    return result;
}

double TextAnnotation::lineHeight(const QFont& font)
{
    const QFontMetricsF fm = metrics(font);
    return std::ceil(fm.ascent() + fm.descent() + fm.leading());
}

QSizeF TextAnnotation::editorSize(const QString& text, const QFont& font)
{
    const QFontMetricsF fm = metrics(font);
    const QStringList all = lines(text);
    double widest = 0;
    for (const QString& line : all) {
        widest = std::max(widest, lineWidth(line, fm));
    }
    // Each line is rounded up to whole units before 12 is added, so a widest line of 50 gives 62,
    // and empty text gets the minimum of 32.
    return QSizeF(std::max(32.0, widest + 12), lineHeight(font) * std::max<qsizetype>(all.size(), 1));
}

// Picks black for colours within 0.04 of a reference in all three channels, and white for
// everything else, including invalid colours. Pure yellow (1, 1, 0) misses the second reference by
// 0.2 in green and so gets white. Alpha plays no part.
QColor TextAnnotation::strokeColor(const QColor& color)
{
    if (!color.isValid()) {
        return Qt::white;
    }
    const QColor rgb = color.toRgb();
    const double references[][3] = { { 1, 1, 1 }, { 1, 0.8, 0 }, { 0, 0.83, 0.42 } };
    for (const auto& ref : references) {
        if (std::abs(rgb.redF() - ref[0]) < 0.04 && std::abs(rgb.greenF() - ref[1]) < 0.04
            && std::abs(rgb.blueF() - ref[2]) < 0.04) {
            return Qt::black;
        }
    }
    return Qt::white;
}

QRectF TextAnnotation::textBlockRect() const
{
    const QFont f = font();
    const QFontMetricsF fm = metrics(f);
    const QStringList all = lines(text);
    // The floor of 20 keeps a block that can be seen and hit when the text is empty.
    double width = 20;
    for (const QString& line : all) {
        width = std::max(width, lineWidth(line, fm));
    }
    return QRectF(origin.x(), origin.y(), width, lineHeight(f) * all.size());
}

QRectF TextAnnotation::textBounds() const
{
    const QFont f = font();
    const QFontMetricsF fm = metrics(f);
    const double lh = lineHeight(f);
    const QStringList all = lines(text);
    QRectF united;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Rows count up from the bottom because y grows upward: of three lines, the first has row
        // 2 and the last row 0. draw uses the same row and nudge, which keeps these bounds on the
        // painted glyphs.
        const double row = static_cast<double>(all.size() - 1 - i);
        const QRectF box = glyphBox(all[i], fm);
        const QRectF placed(origin.x() + box.left(), origin.y() + row * lh + verticalNudge(box, lh) + box.top(),
            box.width(), box.height());
        united = i == 0 ? placed : united.united(placed);
    }
    return all.isEmpty() ? textBlockRect() : united;
}

QRectF TextAnnotation::bodyRect() const
{
    return textBlockRect().adjusted(-10, -4, 10, 4);
}

// Finds where the ray from the centre through the tip leaves the rectangle. Each axis gives the
// scale at which the ray meets its edge, and the smaller one is reached first. For a 100 by 40
// rectangle at (0, 0) and tip (150, 40), the offset is (100, 20), the scales are 0.5 and 1, and
// the anchor is (100, 30) on the right edge. Without a usable direction the result is the middle
// of the edge at the smaller y.
QPointF TextAnnotation::calloutAnchorPoint(const std::optional<QPointF>& tip, const QRectF& r)
{
    const QPointF c = r.center();
    const QPointF fallback(r.center().x(), r.top());
    if (!tip || *tip == c) {
        return fallback;
    }
    const QPointF v = *tip - c;
    double s = std::numeric_limits<double>::infinity();
    if (v.x() > 0) {
        s = std::min(s, (r.right() - c.x()) / v.x());
    } else if (v.x() < 0) {
        s = std::min(s, (r.left() - c.x()) / v.x());
    }
    if (v.y() > 0) {
        s = std::min(s, (r.bottom() - c.y()) / v.y());
    } else if (v.y() < 0) {
        s = std::min(s, (r.top() - c.y()) / v.y());
    }
    if (s > 0 && std::isfinite(s)) {
        return c + v * s;
    }
    return fallback;
}

// Chooses the edge nearest the anchor. Near a corner two edges can lie within 0.5 of the minimum;
// the larger offset of the tip from the centre then decides, with equal offsets going to top or
// bottom.
TextAnnotation::CalloutTailSide TextAnnotation::calloutTailSide(QPointF a, QPointF tip, const QRectF& r)
{
    // In y-up space QRectF's bottom() is the top edge (max y) and top() the bottom edge.
    const std::pair<CalloutTailSide, double> distances[] = {
        { CalloutTailSide::top, std::abs(a.y() - r.bottom()) },
        { CalloutTailSide::right, std::abs(a.x() - r.right()) },
        { CalloutTailSide::bottom, std::abs(a.y() - r.top()) },
        { CalloutTailSide::left, std::abs(a.x() - r.left()) },
    };
    double m = std::numeric_limits<double>::infinity();
    for (const auto& [side, d] : distances) {
        m = std::min(m, d);
    }
    std::vector<CalloutTailSide> candidates;
    for (const auto& [side, d] : distances) {
        if (std::abs(d - m) < 0.5) {
            candidates.push_back(side);
        }
    }
    if (candidates.size() == 1) {
        return candidates.front();
    }
    // Reached when no distance is finite, as with NaN coordinates, since a finite minimum always
    // matches itself.
    if (candidates.empty()) {
        return CalloutTailSide::bottom;
    }
    const double dx = tip.x() - r.center().x();
    const double dy = tip.y() - r.center().y();
    if (std::abs(dx) > std::abs(dy)) {
        return dx >= 0 ? CalloutTailSide::right : CalloutTailSide::left;
    }
    return dy >= 0 ? CalloutTailSide::top : CalloutTailSide::bottom;
}

TextAnnotation::CalloutTailBase TextAnnotation::calloutTailBase(QPointF tip, const QRectF& r) const
{
    const QPointF a = calloutAnchorPoint(tip, r);
    CalloutTailBase base;
    base.side = calloutTailSide(a, tip, r);
    const double q = 0.78 * fontSize;
    // Half the width of the base: font size 20 gives 9, size 30 gives 11.7, and from about 38.5
    // upward it stays at 15.
    const double wanted = q >= 18 ? std::min(q, 30.0) * 0.5 : 9.0;
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    double x = 0;
    double y = 0;
    double g = 0;
    if (base.side == CalloutTailSide::top || base.side == CalloutTailSide::bottom) {
        // Keeps 8 free at both ends of the edge, more than the largest corner radius of 7, so the
        // tail never starts inside a corner curve. On an edge from 0 to 100 with half width 9, an
        // anchor at 95 moves to 83.
        g = std::min(std::max(r.width() - 16, 2.0) * 0.5, wanted);
        x = std::min(std::max(a.x(), minX + 8 + g), maxX - 8 - g);
        y = base.side == CalloutTailSide::top ? maxY : minY;
        base.direction = base.side == CalloutTailSide::top ? QPointF(-1, 0) : QPointF(1, 0);
    } else {
        g = std::min(std::max(r.height() - 16, 2.0) * 0.5, wanted);
        y = std::min(std::max(a.y(), minY + 8 + g), maxY - 8 - g);
        x = base.side == CalloutTailSide::right ? maxX : minX;
        base.direction = base.side == CalloutTailSide::right ? QPointF(0, 1) : QPointF(0, -1);
    }
    base.halfWidth = g;
    base.midpoint = QPointF(x, y);
    base.firstEnd = base.midpoint - base.direction * g;
    base.secondEnd = base.midpoint + base.direction * g;
    return base;
}

// Expects the path's current point to be firstEnd and leaves it at secondEnd. One curve runs out
// to the tip, two round it off, and one runs back. A tip closer than 18 to the base adds nothing,
// so the caller's next line simply continues along the edge.
void TextAnnotation::appendCalloutTail(QPointF tip, const CalloutTailBase& base, QPainterPath& path) const
{
    const QPointF v = tip - base.midpoint;
    const double len = std::hypot(v.x(), v.y());
    if (len < 18) {
        return;
    }
    const QPointF u = v / len;
    const QPointF d = base.direction;
    const double g = base.halfWidth;
    // The limits tied to the length keep the rounding and the neck small on short tails. For font
    // size 20, half width 9 and length 100, rho is 1.25, neck 5 and reach 32.
    const double rho = std::min(std::clamp(0.05 * fontSize, 1.25, 3.2), 0.08 * len);
    const double neck = std::min({ std::max(0.22 * fontSize, 5.0), 0.72 * g, 0.22 * len });
    const double reach = std::max(0.32 * len, neck);
    const double k = 0.55 * rho;
    const QPointF p = tip - u * rho;
    const double cross = u.x() * d.y() - u.y() * d.x();
    // The perpendicular to the tail that points toward firstEnd. With the wrong sign, the two
    // sides would cross on their way to the tip.
    const QPointF m = cross >= 0 ? QPointF(u.y(), -u.x()) : QPointF(-u.y(), u.x());
    const QPointF f = p + m * rho;
    const QPointF s = p - m * rho;
    path.cubicTo(base.firstEnd + d * neck, f - u * reach, f);
    path.cubicTo(f + u * k, tip + m * k, tip);
    path.cubicTo(tip - m * k, s + u * k, s);
    path.cubicTo(s - u * reach, base.secondEnd - d * neck, base.secondEnd);
}

// Walks the body counter-clockwise from the left end of the lower edge and inserts the tail on the
// one edge that matches its side. A rectangle without area has no room for corners or a tail and
// is added as it is.
QPainterPath TextAnnotation::calloutBubblePath(QPointF tip, const QRectF& r) const
{
    const double cr = std::min({ 7.0, r.width() / 2, r.height() / 2 });
    QPainterPath path;
    if (cr <= 0) {
        path.addRect(r);
        return path;
    }
    const CalloutTailBase base = calloutTailBase(tip, r);
    const double k = quarterCircle * cr;
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    // Has to run after the corner before its edge and before the line along that edge, because the
    // tail continues from the current point.
    const auto tailOn = [&](CalloutTailSide side) {
        if (base.side == side) {
            path.lineTo(base.firstEnd);
            appendCalloutTail(tip, base, path);
        }
    };
    path.moveTo(minX + cr, minY);
    tailOn(CalloutTailSide::bottom);
    path.lineTo(maxX - cr, minY);
    path.cubicTo(QPointF(maxX - cr + k, minY), QPointF(maxX, minY + cr - k), QPointF(maxX, minY + cr));
    tailOn(CalloutTailSide::right);
    path.lineTo(maxX, maxY - cr);
    path.cubicTo(QPointF(maxX, maxY - cr + k), QPointF(maxX - cr + k, maxY), QPointF(maxX - cr, maxY));
    tailOn(CalloutTailSide::top);
    path.lineTo(minX + cr, maxY);
    path.cubicTo(QPointF(minX + cr - k, maxY), QPointF(minX, maxY - cr + k), QPointF(minX, maxY - cr));
    tailOn(CalloutTailSide::left);
    path.lineTo(minX, minY + cr);
    path.cubicTo(QPointF(minX, minY + cr - k), QPointF(minX + cr - k, minY), QPointF(minX + cr, minY));
    path.closeSubpath();
    return path;
}

// Decides whether a tip gets a tail: it must lie more than 2 outside the body and at least 18 from
// its anchor. Below a body from (0, 0) to (100, 40), a tip at (50, -15) is inactive and one at
// (50, -20) is active.
bool TextAnnotation::isActiveTip(const std::optional<QPointF>& tip) const
{
    if (!hasCallout || !tip) {
        return false;
    }
    const QRectF body = bodyRect();
    if (body.adjusted(-2, -2, 2, 2).contains(*tip)) {
        return false;
    }
    return distance(*tip, calloutAnchorPoint(tip, body)) >= 18;
}

std::vector<QPointF> TextAnnotation::activeTips() const
{
    std::vector<QPointF> tips;
    for (const auto& tip : { calloutTip, secondCalloutTip }) {
        if (isActiveTip(tip)) {
            tips.push_back(*tip);
        }
    }
    return tips;
}

QPainterPath TextAnnotation::calloutBackgroundPath(const QRectF& body) const
{
    const std::vector<QPointF> tips = activeTips();
    QPainterPath path;
    // One tail becomes part of a single outline. With two, both may leave from the same edge, so
    // they are added as closed pieces over a plain body; with none, the body stands alone.
    if (tips.size() == 1) {
        path = calloutBubblePath(tips.front(), body);
    } else {
        path = roundedBody(body);
        for (const QPointF& tip : tips) {
            const CalloutTailBase base = calloutTailBase(tip, body);
            QPainterPath tail(base.firstEnd);
            appendCalloutTail(tip, base, tail);
            tail.closeSubpath();
            path.addPath(tail);
        }
    }
    // Both tails run in the same direction, so this rule fills the area where they overlap;
    // odd-even would leave a hole there.
    path.setFillRule(Qt::WindingFill);
    return path;
}

void TextAnnotation::draw(QPainter& painter, const QRectF&) const
{
    const QFont f = font();
    const QFont shaped = unitFont(f);
    const QFontMetricsF fm = metrics(f);
    const double lh = lineHeight(f);
    const QStringList all = lines(text);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (hasCallout) {
        painter.fillPath(calloutBackgroundPath(bodyRect()), color);
    }
    // On a bubble, color belongs to the background, so the text takes the contrasting colour and
    // the separate outline is dropped.
    const QColor textColor = hasCallout ? strokeColor(color) : color;
    const bool outlined = hasStroke && !hasCallout;
    QPen outlinePen(strokeColor(color), 0.06 * fontSize);
    outlinePen.setJoinStyle(Qt::RoundJoin);

    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].isEmpty()) {
            continue;
        }
        const double row = static_cast<double>(all.size() - 1 - i);
        const double nudge = verticalNudge(glyphBox(all[i], fm), lh);
        // The line box starts at row * lh above the origin, and the baseline lies one descent
        // above its bottom.
        const QPointF baseline(origin.x(), origin.y() + row * lh + nudge + fm.descent());
        QPainterPath glyphs;
        glyphs.addText(QPointF(0, 0), shaped, all[i]);
        // The glyph path is y-down around (0, 0), so the painter supplies both flip and position.
        // Saving per line keeps one line's transform from adding to the next.
        painter.save();
        YUpSurface::flipLocally(painter, baseline);
        if (outlined) {
            // The pen is centred on the glyph edge, so half its width falls inside; the text fill
            // comes last and covers that half.
            painter.strokePath(glyphs, outlinePen);
            painter.fillPath(glyphs, outlinePen.color());
        }
        painter.fillPath(glyphs, textColor);
        painter.restore();
    }
    painter.restore();
}

bool TextAnnotation::containsPoint(QPointF point) const
{
    // The shapes below are unrotated, so the point is turned back instead of turning them.
    const QPointF p = unrotate(point);
    if (hasCallout) {
        const QRectF body = bodyRect();
        return calloutBackgroundPath(body).contains(p) || body.adjusted(-4, -4, 4, 4).contains(p);
    }
    // Small text stays easy to hit: the vertical margin is 10 up to font size 13 and 15 at size
    // 20.
    const double vertical = std::max(10.0, 0.75 * fontSize);
    return textBounds().adjusted(-10, -vertical, 10, vertical).contains(p);
}

QRectF TextAnnotation::boundingRect() const
{
    if (hasCallout) {
        return calloutBackgroundPath(bodyRect()).boundingRect().adjusted(-3, -3, 3, 3);
    }
    return textBounds();
}

AnnotationPtr TextAnnotation::translated(QPointF offset) const
{
    // Both tips move with the text, whether active or not, so the whole callout keeps its shape.
    return copyWith([offset](TextAnnotation& a) {
        a.origin += offset;
        for (auto* tip : { &a.calloutTip, &a.secondCalloutTip }) {
            if (*tip) {
                **tip += offset;
            }
        }
    });
}

TextAnnotation TextAnnotation::translatedBodyPreservingCalloutTip(QPointF offset) const
{
    TextAnnotation moved = *this;
    moved.origin += offset;
    for (auto* tip : { &moved.calloutTip, &moved.secondCalloutTip }) {
        // Activity is judged on this object, before the move. Active tips stay on their spot while
        // the body moves; stored tips that show no tail travel along and keep their place relative
        // to the text.
        if (*tip && !(hasCallout && isActiveTip(*tip))) {
            **tip += offset;
        }
    }
    return moved;
}

TextAnnotation TextAnnotation::withFontName(const std::optional<QString>& newName) const
{
    TextAnnotation edited = *this;
    edited.fontName = newName;
    // Keeps the top edge of the block in place, since origin is its bottom: if the height grows
    // from 24 to 30, origin drops by 6.
    edited.origin.ry() += editorSize(text, font()).height() - editorSize(text, edited.font()).height();
    return edited;
}

AnnotationPtr TextAnnotation::withFontSize(double newSize) const
{
    return copyWith([this, newSize](TextAnnotation& a) {
        a.fontSize = newSize;
        // The size has to be assigned first, because a.font() reads it; text and font() still come
        // from the unedited object.
        a.origin.ry() += editorSize(text, font()).height() - editorSize(text, a.font()).height();
    });
}

AnnotationPtr TextAnnotation::withRotation(double rotation) const
{
    return copyWith([rotation](TextAnnotation& a) { a.angle = rotation; });
}

AnnotationPtr TextAnnotation::withColor(const QColor& newColor) const
{
    return copyWith([&newColor](TextAnnotation& a) { a.color = newColor; });
}
