/*
 * Delivers a notification synchronously when already on the main thread; from elsewhere it queues
 * the post there and does not wait for the observers.
 */
#include "Platform/MainThreadNotifications.h"

#include "Platform/MainThread.h"
#include "Platform/NotificationCenter.h"

#include <QCoreApplication>

namespace MainThreadNotifications {

void post(const QString& name)
{
    if (MainThread::isCurrent()) {
        NotificationCenter::defaultCenter().post(name);
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [name] { NotificationCenter::defaultCenter().post(name); }, Qt::QueuedConnection);
}

} // namespace MainThreadNotifications
