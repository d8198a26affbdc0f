#include "Recording/Session/AudioDeviceMenuButton.h"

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
    openMenu_ = menu;
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        if (openMenu_ == menu) {
            openMenu_ = nullptr;
        }
        menu->deleteLater();
    });
    // Its top-left corner on the button's top-left corner.
    menu->popup(mapToGlobal(QPoint(0, 0)));
}
