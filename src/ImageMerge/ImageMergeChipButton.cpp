/*
 * Paints a push button entirely by itself, with on_ choosing between highlight and subtle fill; a
 * click leaves on_ alone, so the owner has to call setOn().
 */
#include "ImageMerge/ImageMergeChipButton.h"

#include "UI/AdaptiveChrome.h"

#include <QPainter>

ImageMergeChipButton::ImageMergeChipButton(const QString& title, int height, double pointSize, QWidget* parent)
    : QPushButton(title, parent)
{
    setFixedHeight(height);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    QFont chipFont = font();
    chipFont.setPointSizeF(pointSize);
    chipFont.setWeight(QFont::DemiBold);
    setFont(chipFont);
}

void ImageMergeChipButton::setOn(bool on)
{
    // Repaints only on a real change and emits nothing, so it can be called from a click handler.
    if (on_ != on) {
        on_ = on;
        update();
    }
}

void ImageMergeChipButton::paintEvent(QPaintEvent*)
{
    // Colours are looked up at every paint, so an appearance change needs no extra step.
    const auto appearance = AdaptiveChrome::appearance(*this);
    QColor title = on_ ? QColor(Qt::white) : AdaptiveChrome::labelColor(appearance);
    if (!on_) {
        title.setAlphaF(0.92f);
    }
    // Comes after the on/off choice so that 0.4 replaces either opacity instead of combining with
    // it.
    if (!isEnabled()) {
        title.setAlphaF(0.4f);
    }
    const QColor fill = on_ ? palette().color(QPalette::Highlight)
                            : AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::subtleFill, appearance);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setPen(title);
    painter.setFont(font());
    // The text is cut to the same 4-point insets it is drawn in: a 100-point chip leaves 92.
    painter.drawText(
        rect().adjusted(4, 0, -4, 0), Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by 1 so that the 1.5-point ring isn't clipped at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}
