#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>
#include <utility>

// The one way back to the main thread.
namespace MainThread {

// True on the thread of the application object (and before there is one).
bool isCurrent();

// In test and sanitizer builds, ends the process with a message naming the
// method when it is not running on the main thread. Free otherwise.
void check(const char* method);

// Hands work to the main thread for a context object. The context is taken on
// the main thread, where it lives; work posted through a copy, from any
// thread, runs there on a later pass of the event loop unless the context has
// been destroyed by then. Without a context the work is dropped (test and
// sanitizer builds stop at once: every delivery belongs to some object).
class Delivery {
public:
    explicit Delivery(QObject* context);

    void post(std::function<void()> work) const;

private:
    QPointer<QObject> context_;
};

// Posts the work for the context from the main thread itself.
inline void post(QObject* context, std::function<void()> work)
{
    Delivery(context).post(std::move(work));
}

// Runs the function on the main thread and waits for its result; called on
// the main thread it runs at once. Must not be called from a thread the main
// thread is itself waiting on.
template <typename F> auto runAndWait(F&& function)
{
    using Result = decltype(function());
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || isCurrent()) {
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

} // namespace MainThread
