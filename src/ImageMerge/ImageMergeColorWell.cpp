/*
 * Shows a colour and lets a non-blocking dialog replace it, storing the choice before colorChosen
 * goes out so that a slot can already read color().
 */
#include "ImageMerge/ImageMergeColorWell.h"

#include "UI/AdaptiveChrome.h"

#include <QColorDialog>
#include <QPainter>

ImageMergeColorWell::ImageMergeColorWell(QWidget* parent)
    : QPushButton(parent)
{
    setFixedSize(42, 28);
    connect(this, &QPushButton::clicked, this, &ImageMergeColorWell::openDialog);
}

void ImageMergeColorWell::setColor(const QColor& color)
{
    // Invalid colours are refused, so color_, which starts white, stays valid.
    if (color.isValid() && color != color_) {
        color_ = color;
        update();
    }
}

void ImageMergeColorWell::openDialog()
{
    // Allocated on the heap because open() returns at once; the dialog deletes itself on closing.
    auto* dialog = new QColorDialog(color_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    // With this as context, the connection ends if the well is destroyed first. Choosing the
    // current colour again still emits.
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& chosen) {
        if (chosen.isValid()) {
            color_ = chosen;
            update();
            emit colorChosen();
        }
    });
    dialog->open();
}

void ImageMergeColorWell::paintEvent(QPaintEvent*)
{
    const auto appearance = AdaptiveChrome::appearance(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the 1-point border within the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 1));
    painter.setBrush(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::subtleFill, appearance));
    painter.drawRoundedRect(frame, 6, 6);
    QColor swatch = color_;
    if (!isEnabled()) {
        swatch.setAlphaF(0.4f);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(swatch);
    painter.drawRoundedRect(frame.adjusted(4, 4, -4, -4), 4, 4);
}
