#include "ImageMerge/ImageMergeTemplateChipButton.h"

#include "UI/AdaptiveChrome.h"
#include "Utilities/Localizer.h"

#include <QPainter>

ImageMergeTemplateChipButton::ImageMergeTemplateChipButton(ImageMergeTemplate mergeTemplate, QWidget* parent)
    : QPushButton(Localizer::string(ImageMergeTemplates::titleKey(mergeTemplate)), parent)
    , template_(mergeTemplate)
{
    setFixedHeight(38);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    QFont chipFont = font();
    chipFont.setPointSizeF(13);
    chipFont.setWeight(QFont::DemiBold);
    setFont(chipFont);
}

void ImageMergeTemplateChipButton::setOn(bool on)
{
    if (on_ != on) {
        on_ = on;
        update();
    }
}

void ImageMergeTemplateChipButton::paintEvent(QPaintEvent*)
{
    // Colours are looked up at every paint, so an appearance change needs no extra step.
    const auto appearance = AdaptiveChrome::appearance(*this);
    QColor title = on_ ? QColor(Qt::white) : AdaptiveChrome::labelColor(appearance);
    if (!on_) {
        title.setAlphaF(0.92f);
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
    painter.drawText(
        rect().adjusted(6, 0, -6, 0), Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width() - 12));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}
