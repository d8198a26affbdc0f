/*
 * Paints one colour as a dot or as an ink bottle and passes left presses to onTap. A press does
 * not change the selection by itself: the owner decides which swatch is current, with colorsMatch
 * as the test, and calls setSelected, which schedules the repaint.
 */
#include "Editor/Window/ColorSwatchView.h"

#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"
#include "UI/HoverToolTip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

ColorSwatchView::ColorSwatchView(const QColor& color, Style style, const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , color_(color)
    , style_(style)
    , hoverTip_(new HoverToolTip(this))
{
    setGeometry(frame);
}

void ColorSwatchView::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

QString ColorSwatchView::hoverTip() const
{
    return hoverTip_->text();
}

void ColorSwatchView::setHoverTip(const QString& text)
{
    hoverTip_->setText(text);
}

bool ColorSwatchView::colorsMatch(const QColor& a, const QColor& b)
{
    if (!a.isValid() || !b.isValid()) {
        return false;
    }
    // toRgb puts colours of other models on the same footing. On a 0 to 255 scale 0.01 is 2.55, so
    // channel values 100 and 102 match while 100 and 103 do not.
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    return std::abs(x.redF() - y.redF()) < 0.01 && std::abs(x.greenF() - y.greenF()) < 0.01
        && std::abs(x.blueF() - y.blueF()) < 0.01;
}

void ColorSwatchView::mousePressEvent(QMouseEvent* event)
{
    // Reacts to the press, not the release. The base class is not called, so a press of another
    // button stays accepted too and does not travel on to the bar.
    if (event->button() == Qt::LeftButton && onTap) {
        onTap(*this);
    }
}

void ColorSwatchView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (style_ == Style::pickedInkBottle) {
        drawInkBottle(painter);
        return;
    }
    const QRectF bounds(rect());
    // A selected dot is larger: in an 18-wide swatch it measures 16 across instead of 14.
    const double inset = selected_ ? 1 : 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(bounds.adjusted(inset, inset, -inset, -inset));
    if (selected_) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(accentGreen(), 2));
        painter.drawEllipse(bounds);
    }
    // Light swatches keep an edge on a light bar.
    if (color_ == QColor::fromRgbF(1, 1, 1) || color_ == QColor::fromRgbF(0.5f, 0.5f, 0.5f)) {
        // The test above is exact and includes alpha, unlike colorsMatch, so an almost white
        // swatch gets no edge.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.3f), 0.5));
        painter.drawEllipse(bounds.adjusted(2, 2, -2, -2));
    }
}

void ColorSwatchView::drawInkBottle(QPainter& painter) const
{
    const auto appearance = AdaptiveChrome::appearance(*this);
    const QColor label = AdaptiveChrome::labelColor(appearance);
    QColor secondary = label;
    secondary.setAlphaF(0.55f);
    QColor quaternary = label;
    quaternary.setAlphaF(0.18f);
    const QRectF bounds(rect());
    if (selected_) {
        painter.setPen(QPen(accentGreen(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(bounds.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    // Designed in an 18 x 18 box with y up; mapped onto the widget here.
    const double s = std::min(bounds.width(), bounds.height()) / 18.0;
    painter.save();
    // Puts the origin at the box's lower left and flips y. In an 18 x 18 widget s is 1, and the
    // design point (9, 9) lands on the centre.
    painter.translate(bounds.center().x() - 9 * s, bounds.center().y() + 9 * s);
    painter.scale(s, -s);
    const QRectF body(4.5, 4, 9, 9.8);
    QPainterPath bodyPath;
    bodyPath.addRoundedRect(body, 2.2, 2.2);
    painter.fillPath(bodyPath, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::subtleFill, appearance));

    const double k = 0.75;
    // With y up, top() is the body's lower edge, so the ink level lies at 4 + 0.58 * 9.8, about
    // 9.68.
    const double t = body.top() + 0.58 * body.height();
    QPainterPath ink;
    ink.moveTo(body.left() + k, body.top() + k);
    ink.lineTo(body.left() + k, t);
    ink.cubicTo(QPointF(body.left() + 0.36 * body.width(), t + 1.15),
        QPointF(body.left() + 0.62 * body.width(), t - 1.05), QPointF(body.right() - k, t - 0.2));
    ink.lineTo(body.right() - k, body.top() + k);
    ink.closeSubpath();
    painter.save();
    // The ink path has square lower corners; the clip trims them to the rounded body. The inner
    // restore lifts it again, because the neck and cap reach above the body.
    painter.setClipPath(bodyPath);
    painter.fillPath(ink, color_);
    painter.restore();

    QPainterPath neck;
    neck.addRoundedRect(QRectF(7, 12.7, 4, 2), 0.7, 0.7);
    painter.fillPath(neck, secondary);
    QPainterPath cap;
    cap.addRoundedRect(QRectF(6.2, 14.2, 5.6, 1.8), 0.8, 0.8);
    painter.fillPath(cap, label);
    painter.setPen(QPen(quaternary, 1 / s, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(body.left() + 2.5, body.top() + 2.1), QPointF(body.left() + 2.5, body.bottom() - 2.3));
    painter.strokePath(bodyPath, QPen(secondary, 1 / s));
    painter.strokePath(cap, QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 0.6 / s));
    painter.restore();
}
