/*
 * Builds a bar with two icon buttons and forwards their clicks through one callback, whose flag
 * tells the direction. The buttons are made in the constructor, so no separate setup call is
 * needed.
 */
#include "Editor/Window/RotationSubToolbar.h"

#include "Editor/Window/ToolButton.h"
#include "UI/SymbolImage.h"
#include "Utilities/Localizer.h"

namespace {

ToolButton* makeButton(QWidget* bar, const QString& symbol, const QString& tipKey, int x)
{
    const double ratio = bar->devicePixelRatioF();
    QImage icon = SymbolImage::pixmap(symbol, 16, Qt::black, ratio).toImage();
    icon.setDevicePixelRatio(ratio);
    auto* button = new ToolButton(icon, ToolbarIconColor::label, ToolbarIconColor::accentGreen, bar);
    // With x at 10 and 54 the buttons cover 10 to 38 and 54 to 82, which leaves 10 free at the
    // right of a 92 wide bar.
    button->setGeometry(x, 4, 28, 28);
    button->setHoverTip(Localizer::string(tipKey));
    button->setAccessibleName(Localizer::string(tipKey));
    return button;
}

} // namespace

// The base class is built first, so makeButton() can already use this as the parent widget.
RotationSubToolbar::RotationSubToolbar(const QRect& frame, QWidget* parent)
    : FloatingBarView(frame, parent)
    , left_(makeButton(this, QStringLiteral("rotate.left"), QStringLiteral("tipRotateLeft"), 10))
    , right_(makeButton(this, QStringLiteral("rotate.right"), QStringLiteral("tipRotateRight"), 54))
{
    // onRotate is looked up at click time, so it may be set after construction.
    connect(left_, &QAbstractButton::clicked, this, [this] {
        if (onRotate) {
            onRotate(false);
        }
    });
    connect(right_, &QAbstractButton::clicked, this, [this] {
        if (onRotate) {
            onRotate(true);
        }
    });
}
