/*
 * Shows the fill modes as labelled segments of one rounded box and turns a press into a mode.
 * Sizing, hit testing and painting each take their widths from segmentWidths, which measures the
 * translated titles, so a longer translation moves them together. A press stores the mode,
 * schedules a repaint and then calls onSelect, so a callback that reads selectedMode() already
 * gets the new value.
 */
#include "Editor/Window/ShapeFillModeSegmentedControl.h"

#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"
#include "Utilities/Localizer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QString title(ShapeFillMode mode)
{
    switch (mode) {
    case ShapeFillMode::none:
        return Localizer::string(QStringLiteral("shapeFillNone"));
    case ShapeFillMode::opaque:
        return Localizer::string(QStringLiteral("shapeFillOpaque"));
    case ShapeFillMode::translucent:
        return Localizer::string(QStringLiteral("shapeFillTranslucent"));
    }
    return {};
}

} // namespace

ShapeFillModeSegmentedControl::ShapeFillModeSegmentedControl(
    const QRect& frame, ShapeFillMode selectedMode, QWidget* parent)
    : QWidget(parent)
    , selectedMode_(selectedMode)
{
    setGeometry(frame);
    setToolTip(Localizer::string(QStringLiteral("shapeFillEffect")) + QStringLiteral(" (F)"));
}

// The font is built on the first call and kept. Measuring and painting both use it, which is what
// makes a title fit its measured segment.
QFont ShapeFillModeSegmentedControl::font()
{
    static const QFont font = ChromeText::systemFont(12, QFont::DemiBold);
    return font;
}

// The text width is rounded up before the padding is added. A title 40.3 wide gives 41 + 18 = 59,
// while one 30.2 wide gives 49 and is raised to 54.
std::array<double, 3> ShapeFillModeSegmentedControl::segmentWidths()
{
    std::array<double, 3> widths {};
    for (std::size_t i = 0; i < modes.size(); ++i) {
        widths[i] = std::max(54.0, std::ceil(ChromeText::measure(title(modes[i]), font()).width()) + 18);
    }
    return widths;
}

double ShapeFillModeSegmentedControl::totalWidth()
{
    const auto widths = segmentWidths();
    return widths[0] + widths[1] + widths[2];
}

// Walks the segments from the left with both ends inclusive, so the earlier one wins a shared
// edge. With three widths of 54, x = 54 is the first segment, 54.5 the second, and -1 or 163 gives
// nullopt.
std::optional<ShapeFillMode> ShapeFillModeSegmentedControl::mode(double x) const
{
    double start = 0;
    const auto widths = segmentWidths();
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (x >= start && x <= start + widths[i]) {
            return modes[i];
        }
        start += widths[i];
    }
    return std::nullopt;
}

void ShapeFillModeSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    // Only x is tested, and the mouse button is not looked at.
    const auto hit = mode(event->position().x());
    if (!hit) {
        return;
    }
    selectedMode_ = *hit;
    update();
    if (onSelect) {
        onSelect(*hit);
    }
}

void ShapeFillModeSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    // The half-pixel inset centres the 1-wide border on whole pixels, so it stays crisp and inside
    // the widget.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outerPath;
    outerPath.addRoundedRect(outer, 7, 7);
    painter.fillPath(outerPath, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::cardBackground, appearance));
    const auto widths = segmentWidths();
    double x = outer.left();
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const QRectF segment(x, outer.top(), widths[i], outer.height());
        const bool selected = modes[i] == selectedMode_;
        if (selected) {
            QPainterPath fill;
            fill.addRoundedRect(segment.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
            painter.fillPath(fill, accentGreen());
        } else if (i > 0) {
            // Reached only for an unselected segment after the first, so neither the box's left
            // edge nor the green fill gets a line.
            painter.setPen(QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::separator, appearance), 1));
            painter.drawLine(QPointF(segment.left(), outer.top() + 4), QPointF(segment.left(), outer.bottom() - 4));
        }
        painter.setPen(selected ? QColor(Qt::white) : AdaptiveChrome::labelColor(appearance));
        painter.setFont(font());
        painter.drawText(segment, Qt::AlignCenter, title(modes[i]));
        x += widths[i];
    }
    // Stroked last so that the border lies over the selected segment's fill.
    painter.strokePath(outerPath, QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 1));
}
