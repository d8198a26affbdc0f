/*
 * Builds a black shadow effect and installs it on a widget, which then owns it.
 */
#include "UI/DropShadow.h"

#include "UI/FadingDropShadowEffect.h"

#include <QWidget>

namespace DropShadow {

FadingDropShadowEffect* apply(QWidget* view, double opacity, double blurRadius, double offsetY)
{
    if (view == nullptr) {
        return nullptr;
    }
    auto* shadow = new FadingDropShadowEffect(view);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, float(opacity)));
    shadow->setBlurRadius(blurRadius);
    // Qt's y axis points down, so the y-up offset changes sign: -2 becomes 2, a shadow below the
    // bar.
    shadow->setOffset(0, -offsetY);
    // Qt deletes an effect set earlier on the same widget, so a pointer from a previous call is no
    // longer valid.
    view->setGraphicsEffect(shadow);
    return shadow;
}

} // namespace DropShadow
