/*
 * Draws a percentage as one line of text and passes clicks to onClick; the string lives in the
 * base class's text property, which setPercentage writes and paintEvent reads.
 */
#include "Pins/PinToolbarZoomButton.h"

#include "Pins/PinToolbarView.h"
#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QPainter>

PinToolbarZoomButton::PinToolbarZoomButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // May stay unset; a click then does nothing.
        if (onClick) {
            onClick();
        }
    });
    setPercentage(100);
}

void PinToolbarZoomButton::setPercentage(int percentage)
{
    const QString text = QString::number(percentage) + QLatin1Char('%');
    setText(text);
    setAccessibleName(text);
    update();
}

bool PinToolbarZoomButton::event(QEvent* event)
{
    return PinToolbarView::forwardZoomEvent(this, event) || QAbstractButton::event(event);
}

void PinToolbarZoomButton::paintEvent(QPaintEvent*)
{
    // A bar 12 points high leaves this button no height (12 - 4 - 8 = 0), so there is no line to
    // draw.
    if (height() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setPen(AdaptiveChrome::labelColor(AdaptiveChrome::appearance(*this)));
    ChromeText::drawLine(
        painter, rect(), text(), ChromeText::monospacedDigitFont(12, QFont::Medium), Qt::AlignHCenter, Qt::ElideRight);
}
