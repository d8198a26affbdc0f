#include "Platform/SerialQueue.h"

#include "Platform/UsageChecks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

SerialQueue::SerialQueue(const QString& label)
    : label_(label)
    , thread_(std::make_unique<QThread>())
    , worker_(std::make_unique<QObject>())
{
    thread_->setObjectName(label);
    worker_->moveToThread(thread_.get());
    thread_->start();
}

SerialQueue::~SerialQueue()
{
    if (!QCoreApplication::instance()) {
        // After the application object is gone, posted events are no longer
        // delivered: stop the loop directly and drop what was still queued.
        thread_->quit();
        thread_->wait();
        worker_.reset();
        return;
    }
    // Work already queued still runs; the worker is deleted on its own thread.
    // The thread is told to quit only from here, once that has happened: a
    // queued quit could end the thread, and free its event dispatcher, while
    // the post that carried it was still waking that dispatcher.
    QObject* worker = worker_.release();
    QSemaphore drained;
    QMetaObject::invokeMethod(
        worker,
        [worker, &drained] {
            delete worker;
            drained.release();
        },
        Qt::QueuedConnection);
    drained.acquire();
    thread_->quit();
    thread_->wait();
}

void SerialQueue::async(std::function<void()> work)
{
    QMetaObject::invokeMethod(worker_.get(), std::move(work), Qt::QueuedConnection);
}

void SerialQueue::sync(const std::function<void()>& work)
{
    QSemaphore done;
    async([&] {
        work();
        done.release();
    });
    done.acquire();
}

void SerialQueue::waitUntilIdle()
{
    sync([] {});
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == thread_.get();
}

void SerialQueue::check(const char* method) const
{
    if (UsageChecks::enabled() && !isCurrent()) {
        UsageChecks::failOffThread(method, label_.toStdString());
    }
}
