#include "Platform/BackgroundTask.h"

QThreadPool& backgroundTaskPool()
{
    // Never destroyed: a task stuck in a server call must not hold up exit.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(256);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}
