/*
 * Draws a symbol as the button's icon in a colour that follows its state. Symbol, tint, enabled
 * state and palette all lead to updateIcon, which renders the pixmap anew because the colour is
 * baked into it.
 */
#include "History/Preview/HistoryPreviewActionButton.h"

#include "History/Preview/HistoryPreviewSecondaryLabel.h"
#include "UI/SymbolImage.h"

#include <QEvent>

HistoryPreviewActionButton::HistoryPreviewActionButton(QWidget* parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFixedSize(30, 24);
    setIconSize(QSize(int(iconPointSize) + 3, int(iconPointSize) + 3));
}

void HistoryPreviewActionButton::setSymbol(const QString& name)
{
    symbol_ = name;
    updateIcon();
}

void HistoryPreviewActionButton::setTint(const QColor& tint)
{
    tint_ = tint;
    updateIcon();
}

void HistoryPreviewActionButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
        updateIcon();
    }
}

void HistoryPreviewActionButton::updateIcon()
{
    // An invalid tint selects the secondary label colour, so setting a default QColor undoes an
    // earlier tint.
    QColor color = tint_.isValid() ? tint_ : HistoryPreviewSecondaryLabel::color(*this);
    if (!isEnabled()) {
        // Scales the colour's own alpha: 1.0 becomes 0.4 and 0.5 becomes 0.2.
        color.setAlphaF(color.alphaF() * 0.4);
    }
    const QPixmap pixmap = SymbolImage::pixmap(symbol_, iconSize().width(), color, devicePixelRatioF());
    setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
}
