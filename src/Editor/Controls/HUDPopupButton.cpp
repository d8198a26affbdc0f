/*
 * Draws the title, chevron and background from the hover, pressed and enabled states; setTitleText
 * keeps the painted title, the tip and the accessible description in step.
 */
#include "Editor/Controls/HUDPopupButton.h"

#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"
#include "UI/HoverToolTip.h"

#include <QPainter>
#include <QPainterPath>

HUDPopupButton::HUDPopupButton(const QRect& frame, QWidget* parent)
    : QAbstractButton(parent)
    , hoverTip_(new HoverToolTip(this))
{
    setGeometry(frame);
    setFocusPolicy(Qt::NoFocus);
}

QFont HUDPopupButton::labelFont()
{
    return ChromeText::systemFont(12, QFont::Medium);
}

// Long titles are elided when painted, so the full text also goes to the hover tip and to
// assistive tools. Changing titleText_ alone would leave those two behind.
void HUDPopupButton::setTitleText(const QString& text)
{
    titleText_ = text;
    hoverTip_->setText(text);
    setAccessibleDescription(text);
    update();
}

const QString& HUDPopupButton::hoverTip() const
{
    return hoverTip_->text();
}

// Hover is tracked by hand because paintEvent picks its fill from it; each change needs its own
// update().
void HUDPopupButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HUDPopupButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HUDPopupButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    QPainterPath background;
    // The half-pixel inset keeps the 1 wide border wholly inside the widget.
    background.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    const auto fill = hovering_ || isDown() ? AdaptiveChrome::Color::selectedFill : AdaptiveChrome::Color::subtleFill;
    painter.fillPath(background, AdaptiveChrome::resolvedColor(fill, appearance));
    painter.strokePath(background, QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 1));

    QColor ink = AdaptiveChrome::labelColor(appearance);
    if (!isEnabled()) {
        ink.setAlphaF(0.35f);
    }
    // Laid out from the right edge: at a width of 120 the chevron is centred at 107.5.
    const double centreX = width() - horizontalPad - chevronSize / 2;
    const double middle = height() / 2.0;
    const double d = 2.025;
    QPainterPath chevron;
    chevron.moveTo(centreX - 4.5, middle - d);
    chevron.lineTo(centreX, middle + d);
    chevron.lineTo(centreX + 4.5, middle - d);
    painter.strokePath(chevron, QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // What remains left of the chevron after its gap and the left padding: 107.5 - 4.5 - 6 - 8 =
    // 89 at a width of 120. It stops at 0 on very narrow buttons.
    const double titleWidth = std::max(0.0, centreX - 4.5 - chevronGap - horizontalPad);
    painter.setPen(ink);
    ChromeText::drawLine(
        painter, QRectF(8, 0, titleWidth, height()), titleText_, labelFont(), Qt::AlignLeft, Qt::ElideRight);
}
