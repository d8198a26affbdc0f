#include "UI/DropShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace DropShadow {

void apply(QWidget* view, double opacity, double blurRadius, double offsetY)
{
    if (view == nullptr) {
        return;
    }
    auto* shadow = new QGraphicsDropShadowEffect(view);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, float(opacity)));
    shadow->setBlurRadius(blurRadius);
    shadow->setOffset(0, -offsetY);
    view->setGraphicsEffect(shadow);
}

} // namespace DropShadow
