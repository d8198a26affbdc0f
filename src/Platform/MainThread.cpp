#include "Platform/MainThread.h"

#include "Platform/UsageChecks.h"

#include <QThread>

namespace MainThread {

bool isCurrent()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void check(const char* method)
{
    if (UsageChecks::enabled() && !isCurrent()) {
        UsageChecks::failOffThread(method, "the main thread");
    }
}

Delivery::Delivery(QObject* context)
    : context_(context)
{
    if (UsageChecks::enabled() && !context) {
        UsageChecks::fail("MainThread::Delivery needs a context object");
    }
}

void Delivery::post(std::function<void()> work) const
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || context_.isNull()) {
        return;
    }
    // Sent through the application object, which outlives every context; the
    // guard is read only on the main thread, where the context is destroyed.
    QMetaObject::invokeMethod(
        app,
        [context = context_, work = std::move(work)] {
            if (context) {
                work();
            }
        },
        Qt::QueuedConnection);
}

} // namespace MainThread
