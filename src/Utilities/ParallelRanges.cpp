#include "Utilities/ParallelRanges.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Helpers this many at most: memory bandwidth, not cores, limits these loops.
constexpr int maxThreads = 8;

struct Chunks {
    int count = 0;
    int grain = 1;
    int total = 0;
    std::atomic<int> next { 0 };
    std::atomic<int> done { 0 };
    const std::function<void(int, int)>* body = nullptr;

    // Takes chunks until none are left. body is only touched for a chunk
    // taken, and the caller waits for every taken chunk, so a helper that
    // runs after the caller returned finds nothing and never touches it.
    void work()
    {
        for (int chunk = next.fetch_add(1); chunk < total; chunk = next.fetch_add(1)) {
            (*body)(chunk * grain, std::min(count, (chunk + 1) * grain));
            if (done.fetch_add(1) + 1 == total) {
                done.notify_all();
            }
        }
    }
};

} // namespace

void parallelRanges(int count, int grain, const std::function<void(int, int)>& body)
{
    if (count <= 0) {
        return;
    }
    grain = std::max(1, grain);
    const int total = (count + grain - 1) / grain;
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = std::min({ pool ? pool->maxThreadCount() : 1, maxThreads, total }) - 1;
    if (helpers <= 0) {
        body(0, count);
        return;
    }
    auto chunks = std::make_shared<Chunks>();
    chunks->count = count;
    chunks->grain = grain;
    chunks->total = total;
    chunks->body = &body;
    for (int i = 0; i < helpers; ++i) {
        pool->start([chunks] { chunks->work(); });
    }
    chunks->work();
    for (int finished = chunks->done.load(); finished < total; finished = chunks->done.load()) {
        chunks->done.wait(finished);
    }
}
