#pragma once

#include "Platform/BackgroundTask.h"

#include <QObject>

#include <functional>
#include <utility>

namespace BackgroundDelivery {

// Runs work that does not throw on the background pool and hands its value
// to the handler on the main thread, unless the context (a main-thread
// object) is gone by then. Main thread only.
template <class T> void run(QObject* context, std::function<T()> work, std::function<void(T)> handler)
{
    BackgroundTask<T>::start([work = std::move(work)](const CancellationToken&) {
        return work();
    }).onFinished(context, [handler = std::move(handler)](const BackgroundTask<T>& task) { handler(task.value()); });
}

} // namespace BackgroundDelivery
