/*
 * Draws a small preview of one stroke style, as a rectangle or an ellipse, in a selectable option
 * button. The style and shape are fixed at construction and pick the tip text and the drawing,
 * while the base class supplies the selection state, the icon colour and the tap. Selection adds a
 * faint green rounded back behind the icon.
 */
#include "Editor/Window/ShapeStrokeStyleButtonView.h"

#include "UI/AccentGreen.h"
#include "Utilities/Localizer.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The shape matters only for the standard style; the other two styles share one key for both
// shapes.
QString tipKey(ShapeStrokeStyle style, ShapeStrokePreviewShape shape)
{
    switch (style) {
    case ShapeStrokeStyle::standard:
        return shape == ShapeStrokePreviewShape::ellipse ? QStringLiteral("tipEllipse")
                                                         : QStringLiteral("tipRectangle");
    case ShapeStrokeStyle::rounded:
        return QStringLiteral("shapeStyleRounded");
    case ShapeStrokeStyle::handDrawn:
        return QStringLiteral("shapeStyleHandDrawn");
    }
    return {};
}

} // namespace

ShapeStrokeStyleButtonView::ShapeStrokeStyleButtonView(
    const QRect& frame, ShapeStrokeStyle style, ShapeStrokePreviewShape previewShape, bool isSelected, QWidget* parent)
    : StyleOptionView(frame, parent)
    , style_(style)
    , previewShape_(previewShape)
{
    setSelected(isSelected);
    setHoverTip(Localizer::string(tipKey(style, previewShape)));
}

void ShapeStrokeStyleButtonView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn with y up, as designed.
    painter.translate(0, height());
    // After the shift and flip, a point at y lands at height - y: in a 30-high view, y = 4.5 is
    // painted at 25.5. A rectangle's top() is therefore its lower edge on screen.
    painter.scale(1, -1);
    const QRectF bounds(0, 0, width(), height());
    const QColor color = iconColor();
    if (isSelected()) {
        QColor fill = accentGreen();
        fill.setAlphaF(0.12f);
        QPainterPath back;
        back.addRoundedRect(bounds.adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
        painter.fillPath(back, fill);
    }
    const QPen pen(color, 1.9);
    const bool ellipse = previewShape_ == ShapeStrokePreviewShape::ellipse;
    switch (style_) {
    case ShapeStrokeStyle::standard:
        painter.setPen(pen);
        if (ellipse) {
            // The smaller side sets the circle, leaving 4 around it: a 28 by 24 view gives d = 16
            // and a radius of 8.
            const double d = std::min(bounds.width(), bounds.height()) - 8;
            painter.drawEllipse(bounds.center(), d / 2, d / 2);
        } else {
            painter.drawRect(bounds.adjusted(6, 4.5, -6, -4.5));
        }
        break;
    case ShapeStrokeStyle::rounded: {
        QPainterPath path;
        // This style draws the same rounded rectangle for either preview shape.
        path.addRoundedRect(bounds.adjusted(6, 4.5, -6, -4.5), 4.3, 4.3);
        painter.strokePath(path, pen);
        break;
    }
    case ShapeStrokeStyle::handDrawn: {
        QPainterPath ring;
        // Odd-even filling leaves the inner outline as a hole, so the two nested outlines become a
        // ring.
        ring.setFillRule(Qt::OddEvenFill);
        if (ellipse) {
            const QRectF outer(bounds.center().x() - 9.4, bounds.center().y() - 6.9, 18.8, 13.8);
            ring.addEllipse(outer);
            // The hole sits off centre to make the line uneven: 3 thick on the left but 18.8 - 3 -
            // 13.1 = 2.7 on the right, and 2.35 at the bottom but 2.9 at the top.
            ring.addEllipse(QRectF(outer.left() + 3, outer.top() + 2.35, outer.width() - 5.7, outer.height() - 5.25));
        } else {
            const QRectF outer = bounds.adjusted(4.4, 3.4, -4.4, -3.4);
            ring.addRoundedRect(outer, 5.2, 5.2);
            ring.addRoundedRect(
                QRectF(outer.left() + 4.2, outer.top() + 3.2, outer.width() - 7.4, outer.height() - 5.5), 2.6, 2.6);
        }
        painter.fillPath(ring, color);
        break;
    }
    }
}
