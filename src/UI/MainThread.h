#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

// Runs the function on the main thread and waits for its result; called on
// the main thread it runs at once. Must not be called from a thread the main
// thread is itself waiting on.
template <typename F> auto runOnMainThreadAndWait(F&& function)
{
    using Result = decltype(function());
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        return function();
    }
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(app, std::forward<F>(function), Qt::BlockingQueuedConnection);
    } else {
        Result result {};
        QMetaObject::invokeMethod(
            app, [&result, &function] { result = function(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}
