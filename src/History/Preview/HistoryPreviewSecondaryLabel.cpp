/*
 * Writes the secondary label tint for the widget's appearance into the label's own palette, at
 * construction and again after a palette change.
 */
#include "History/Preview/HistoryPreviewSecondaryLabel.h"

#include "UI/AdaptiveChrome.h"
#include "UI/SystemTint.h"

#include <QEvent>

HistoryPreviewSecondaryLabel::HistoryPreviewSecondaryLabel(QWidget* parent)
    : QLabel(parent)
{
    applyColor();
}

QColor HistoryPreviewSecondaryLabel::color(const QWidget& widget)
{
    return SystemTint::color(SystemTint::Tint::secondaryLabel, AdaptiveChrome::appearance(widget));
}

void HistoryPreviewSecondaryLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyColor();
    }
}

void HistoryPreviewSecondaryLabel::applyColor()
{
    const QColor wanted = color(*this);
    // Setting the colour changes the palette again; the second round finds it set.
    if (palette().color(QPalette::WindowText) != wanted) {
        QPalette own = palette();
        // A copy with one role replaced, so the palette's other colours stay as they were.
        own.setColor(QPalette::WindowText, wanted);
        setPalette(own);
    }
}
