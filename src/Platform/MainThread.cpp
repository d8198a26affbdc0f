#include "Platform/MainThread.h"

#include "Platform/ThreadChecks.h"

#include <QThread>

namespace MainThread {

bool isCurrent()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void check(const char* method)
{
    if (ThreadChecks::enabled() && !isCurrent()) {
        ThreadChecks::failOffThread(method, "the main thread");
    }
}

Delivery::Delivery(QObject* context)
    : context_(context)
{
    if (ThreadChecks::enabled() && !context) {
        ThreadChecks::fail("MainThread::Delivery needs a context object");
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
