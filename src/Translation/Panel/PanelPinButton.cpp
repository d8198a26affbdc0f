/*
 * Paints a round button whose look depends on a pinned flag that only setPinned changes. A click
 * does not toggle it: the base class just emits its signals, and the owner answers by calling
 * setPinned. Changes of the flag and of the palette both go through updateAppearance, which renews
 * the texts and asks for a repaint. Colours are looked up on each paint, so there is no stored
 * colour to refresh.
 */
#include "Translation/Panel/PanelPinButton.h"

#include "Translation/Panel/PanelHelpers.h"
#include "Translation/Panel/PanelSymbol.h"
#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

PanelPinButton::PanelPinButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    updateAppearance();
}

void PanelPinButton::setPinned(bool pinned)
{
    pinned_ = pinned;
    updateAppearance();
}

void PanelPinButton::updateAppearance()
{
    // Fixed English texts: they name the button, not a setting.
    const QString label = pinned_ ? QStringLiteral("Unpin dialog") : QStringLiteral("Pin dialog");
    setToolTip(label);
    setAccessibleName(label);
    update();
}

void PanelPinButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        updateAppearance();
    }
}

void PanelPinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    const double side = qMin(width(), height());
    // Two units smaller than the shorter side and set high, which leaves room for the shadow
    // below. A 28 x 28 button gets a 26 x 26 circle at (1, 0.5).
    const QRectF circle(QPointF((width() - side) / 2 + 1, (height() - side) / 2 + 0.5), QSizeF(side - 2, side - 2));

    // Shadow: black at 0.28, a little below the circle.
    for (int i = 3; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        // Each pass has an alpha of 23 (255 * 0.28 / 3 is 23.8, cut to a whole number). The passes
        // grow the circle by 1.2, 0.8 and 0.4 and overlap, so the shadow fades outwards.
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.28 / 3)));
        painter.drawEllipse(circle.translated(0, 1).adjusted(-i * 0.4, -i * 0.4, i * 0.4, i * 0.4));
    }
    QColor fill = pinned_ ? accentGreen()
                          : AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, appearance);
    if (pinned_) {
        fill.setAlphaF(0.96f);
    }
    painter.setBrush(fill);
    painter.setPen(QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 1.2));
    painter.drawEllipse(circle);

    const QColor tint = pinned_ ? QColor(Qt::white) : PanelColors::label(*this);
    const QIcon icon = PanelSymbol::icon(pinned_ ? QStringLiteral("pin.fill") : QStringLiteral("pin"), tint, 12);
    const QRect iconRect(QPoint(int((width() - 12) / 2), int((height() - 12) / 2)), QSize(12, 12));
    icon.paint(&painter, iconRect);
}
