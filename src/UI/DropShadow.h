#pragma once

class FadingDropShadowEffect;
class QWidget;

// The soft black shadow under a floating bar, drawn by the bar's parent
// around it; the offset is in y-up points (negative is down).
namespace DropShadow {

// The bar's effect, which also fades it; nothing without a bar.
FadingDropShadowEffect* apply(QWidget* view, double opacity, double blurRadius, double offsetY);

} // namespace DropShadow
