/*
 * Paints a symbol centred on an optional pill, using two cached colours that are worked out ahead
 * of painting. The constructor, setActive and a palette change all go through updateAppearance,
 * which picks tint and fill and schedules a repaint; paintEvent only swaps the fill while the
 * button is held down. Wheel and pinch events are offered to the toolbar before the base class
 * sees them.
 */
#include "Pins/PinToolbarIconButton.h"

#include "Pins/PinToolbarView.h"
#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"
#include "UI/SymbolImage.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

PinToolbarIconButton::PinToolbarIconButton(const QString& symbolName, double symbolSizePt, Style style, QWidget* parent)
    : QAbstractButton(parent)
    , symbolName_(symbolName)
    , symbolSizePt_(symbolSizePt)
    , style_(style)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    updateAppearance();
}

void PinToolbarIconButton::setActive(bool active)
{
    isActive_ = active;
    updateAppearance();
}

void PinToolbarIconButton::updateAppearance()
{
    const auto appearance = AdaptiveChrome::appearance(*this);
    // Destructive wins over active: such a button stays red on clear even after setActive(true).
    if (style_ == Style::destructive) {
        tint_ = QColor(255, 59, 48);
        fill_ = Qt::transparent;
    } else if (isActive_) {
        tint_ = Qt::white;
        fill_ = accentGreen();
        fill_.setAlphaF(0.86f);
    } else {
        tint_ = AdaptiveChrome::labelColor(appearance);
        fill_ = Qt::transparent;
    }
    update();
}

void PinToolbarIconButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // tint_ is cached, so it has to be worked out again; a repaint alone would draw the old
    // colour.
    if (event->type() == QEvent::PaletteChange) {
        updateAppearance();
    }
}

bool PinToolbarIconButton::event(QEvent* event)
{
    return PinToolbarView::forwardZoomEvent(this, event) || QAbstractButton::event(event);
}

void PinToolbarIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double radius = std::min(bounds.width(), bounds.height()) / 2;
    QColor fill = fill_;
    // An active button keeps its accent fill while pressed.
    if (isDown() && !isActive_) {
        fill = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::selectedFill, AdaptiveChrome::appearance(*this));
    }
    if (fill.alpha() > 0) {
        QPainterPath pill;
        pill.addRoundedRect(bounds, radius, radius);
        painter.fillPath(pill, fill);
    }
    // The symbol shrinks with the button: 14 points in a button 10 wide and 24 high gives 10.
    const double side = std::min(symbolSizePt_, std::min(bounds.width(), bounds.height()));
    const QPixmap symbol = SymbolImage::pixmap(symbolName_, side, tint_, devicePixelRatioF());
    if (!symbol.isNull()) {
        const QRectF target(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side);
        painter.drawPixmap(target, symbol, QRectF(symbol.rect()));
    }
}
