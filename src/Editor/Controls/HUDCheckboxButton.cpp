/*
 * Paints a checkbox and its elided label by hand, while QAbstractButton supplies the checked,
 * pressed and enabled states that paintEvent reads.
 */
#include "Editor/Controls/HUDCheckboxButton.h"

#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

// setCheckable is what makes a click flip the state. Qt::NoFocus keeps a click from taking the
// keyboard away from the widget in use.
HUDCheckboxButton::HUDCheckboxButton(const QRect& frame, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , label_(label)
{
    setGeometry(frame);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label);
}

QFont HUDCheckboxButton::labelFont()
{
    return ChromeText::systemFont(12, QFont::Medium);
}

void HUDCheckboxButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    const float a = isEnabled() ? 1.0f : 0.35f;
    // Centred vertically and floored to a whole pixel to keep the edges crisp: a height of 25
    // gives 4, not 4.5.
    const QRectF box(0, std::floor(height() / 2.0 - 8), boxSize, boxSize);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 4, 4);
    QColor fill;
    if (isChecked()) {
        fill = accentGreen();
        fill.setAlphaF(a);
    } else {
        fill = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::subtleFill, appearance);
        // The theme colour's own alpha is scaled, not replaced. At rest it is held at 0.72, so a
        // press shows as a stronger fill.
        fill.setAlphaF(fill.alphaF() * (isDown() ? 1.0f : 0.72f) * a);
    }
    painter.fillPath(boxPath, fill);
    QColor border = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance);
    border.setAlphaF(border.alphaF() * a);
    painter.strokePath(boxPath, QPen(border, 1));
    if (isChecked()) {
        QPainterPath check;
        const double mid = box.center().y();
        check.moveTo(box.left() + 4, mid + 0.5);
        check.lineTo(box.left() + 7, mid + 3.5);
        check.lineTo(box.right() - 3.5, mid - 4);
        painter.strokePath(
            check, QPen(QColor::fromRgbF(0.08f, 0.08f, 0.08f, a), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    QColor ink = AdaptiveChrome::labelColor(appearance);
    ink.setAlphaF(a);
    painter.setPen(ink);
    const double x = box.right() + 8;
    // The label starts 8 past the box, at x 24, so a width of 100 leaves it 76. The lower bound of
    // 0 covers widgets narrower than that.
    ChromeText::drawLine(painter, QRectF(x, 0, std::max(0.0, width() - x), height()), label_, labelFont(),
        Qt::AlignLeft, Qt::ElideRight);
}
