/*
 * Wraps a serial queue so that pending work turns into a no-op once the store stops. Queued and
 * wrapped work share ownership of the life flag, so they can still test it after this object is
 * gone.
 */
#include "History/Store/HistoryStoreQueue.h"

#include "Platform/SerialQueue.h"

HistoryStoreQueue::HistoryStoreQueue(const QString& label)
    : life_(std::make_shared<Life>())
    , queue_(std::make_unique<SerialQueue>(label))
{
}

HistoryStoreQueue::~HistoryStoreQueue()
{
    stop();
    // Work in flight may still check or use the queue: it ends before the queue goes.
    queue_->waitUntilIdle();
}

void HistoryStoreQueue::async(std::function<void()> work)
{
    queue_->async([life = life_, work = std::move(work)] {
        if (life->alive) {
            work();
        }
    });
}

std::function<void()> HistoryStoreQueue::whileAlive(std::function<void()> work) const
{
    // The mutex is held while the work runs, which makes stop() wait for it. Work wrapped here
    // must not call stop() itself, as the mutex is not recursive.
    return [life = life_, work = std::move(work)] {
        std::lock_guard guard(life->mutex);
        if (life->alive) {
            work();
        }
    };
}

void HistoryStoreQueue::stop()
{
    std::lock_guard guard(life_->mutex);
    life_->alive = false;
}

void HistoryStoreQueue::waitUntilIdle()
{
    queue_->waitUntilIdle();
}

void HistoryStoreQueue::check(const char* method) const
{
    queue_->check(method);
}
