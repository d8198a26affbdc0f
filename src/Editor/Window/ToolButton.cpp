/*
 * Paints an icon button whose colour follows its selected flag and whose opacity follows its
 * enabled and pressed states. The icon serves as a mask: it is recoloured at each paint, so a
 * change of appearance needs no new image. The static painting helpers take the widget as a
 * parameter, so other controls can draw the same look.
 */
#include "Editor/Window/ToolButton.h"

#include "UI/HoverToolTip.h"
#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kDisabledAlpha = 0.35;

// The icon's shape filled with one colour.
QImage tinted(const QImage& icon, const QColor& color)
{
    // Painting happens on a converted copy, so the stored icon keeps its original pixels.
    QImage out = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    // SourceAtop keeps the icon's own alpha and changes only its colour, so soft edges stay soft
    // and empty areas stay empty.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(out.rect(), color);
    return out;
}

} // namespace

ToolButton::ToolButton(
    const QImage& icon, ToolbarIconColor normalColor, ToolbarIconColor selectedColor, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , normalColor_(normalColor)
    , selectedColor_(selectedColor)
    , hoverTip_(new HoverToolTip(this))
{
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void ToolButton::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void ToolButton::setEnabledDimming(bool enabled)
{
    setEnabled(enabled);
    if (enabled) {
        setGraphicsEffect(nullptr);
        return;
    }
    // The widget owns the effect, and installing another or null deletes the one before, so
    // repeated calls do not pile up.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(kDisabledAlpha);
    setGraphicsEffect(effect);
}

double ToolButton::viewAlpha() const
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(graphicsEffect());
    return effect != nullptr ? effect->opacity() : 1.0;
}

QColor ToolButton::resolve(ToolbarIconColor color, const QWidget& widget)
{
    switch (color) {
    case ToolbarIconColor::accentGreen:
        return accentGreen();
    case ToolbarIconColor::dangerRed:
        return ToolbarItems::toolbarDangerRed();
    case ToolbarIconColor::label:
        // The label colour depends on the widget's appearance, so it is resolved after the switch.
        break;
    }
    return AdaptiveChrome::labelColor(AdaptiveChrome::appearance(widget));
}

QColor ToolButton::stateColor() const
{
    return resolve(selected_ ? selectedColor_ : normalColor_, *this);
}

void ToolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        paintSelectedFill(painter, *this);
    }
    double opacity = 1.0;
    if (!isEnabled()) {
        // This multiplies with the effect from setEnabledDimming: the icon of a dimmed button ends
        // at 0.5 * 0.35 = 0.175. A button disabled by setEnabled alone gets just the 0.5.
        opacity = 0.5;
    } else if (isDown()) {
        opacity = 0.65;
    }
    // Set after the selected fill is painted, so a press fades the icon but not the fill.
    painter.setOpacity(opacity);
    paintIcon(painter, *this, icon_, stateColor());
}

void ToolButton::paintSelectedFill(QPainter& painter, const QWidget& widget)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(widget.rect()).adjusted(2, 2, -2, -2), 6, 6);
    painter.fillPath(
        path, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::selectedFill, AdaptiveChrome::appearance(widget)));
}

void ToolButton::paintIcon(QPainter& painter, const QWidget& widget, const QImage& icon, const QColor& color)
{
    if (icon.isNull()) {
        return;
    }
    const QImage image = tinted(icon, color);
    // Centring uses points, not pixels: a 36-pixel icon at ratio 2 is 18 wide, so a 28-wide button
    // draws it at x = 5.
    const QSizeF size = image.deviceIndependentSize();
    painter.drawImage(QPointF((widget.width() - size.width()) / 2, (widget.height() - size.height()) / 2), image);
}

const QString& ToolButton::hoverTip() const
{
    return hoverTip_->text();
}

void ToolButton::setHoverTip(const QString& text)
{
    hoverTip_->setText(text);
}
