/*
 * Handles the right press itself and leaves other buttons to QToolButton, so a right click never
 * toggles. The provider's menu is placed, remembered in openMenu_ and deleted after it hides.
 */
#include "Recording/Session/AudioDeviceMenuButton.h"

#include "UI/OutsideAreaPlacement.h"
#include "UI/YUpGeometry.h"

#include <QMenu>
#include <QMouseEvent>

AudioDeviceMenuButton::AudioDeviceMenuButton(QWidget* parent)
    : QToolButton(parent)
{
}

void AudioDeviceMenuButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QToolButton::mousePressEvent(event);
        return;
    }
    event->accept();
    if (!deviceMenuProvider) {
        return;
    }
    QMenu* menu = deviceMenuProvider();
    if (!menu) {
        return;
    }
    // Its top-left corner on the button's top-left corner, unless that puts
    // it into the recording.
    QPoint topLeft = mapToGlobal(QPoint(0, 0));
    if (keptClearArea) {
        const QSizeF size(menu->sizeHint());
        const QRectF preferred = YUpGeometry::globalToScreen(QRectF(QPointF(topLeft), size));
        const std::optional<QRectF> frame = OutsideAreaPlacement::frameOutside(
            size, *keptClearArea, preferred, OutsideAreaPlacement::visibleFrames(screen()));
        // No room outside the area: the menu was never shown, so aboutToHide will not come and it
        // has to be deleted here.
        if (!frame) {
            menu->deleteLater();
            return;
        }
        topLeft = YUpGeometry::screenToGlobal(*frame).topLeft().toPoint();
    }
    openMenu_ = menu;
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // A newer menu may already be in openMenu_ when this one hides; only its own entry is
        // cleared.
        if (openMenu_ == menu) {
            openMenu_ = nullptr;
        }
        menu->deleteLater();
    });
    menu->popup(topLeft);
}
