/*
 * Turns thumbnail requests into at most one running decode per cache key and hands the result to
 * each request that still wants it. On the main thread, start answers from cache_, joins the load
 * already listed in inFlight_, or lists a new one and queues it. A worker then runs decode, which
 * fills cache_ before it takes the load out of inFlight_ and posts the completions through
 * delivery_. inFlightLock_ guards inFlight_ and the waiters, priority and operation of its loads.
 * Cancelling a request removes nothing by itself; decode and the completions look at the flag.
 */
#include "History/Store/HistoryImagePreviewLoader.h"

#include "History/Store/HistoryOperationQueue.h"
#include "History/Store/LruCostCache.h"

#include <algorithm>

namespace {

constexpr int prefetchQueuePriority = -4;
constexpr int visibleQueuePriority = 8;

int queuePriority(HistoryImagePreviewLoadPriority priority)
{
    return priority == HistoryImagePreviewLoadPriority::visible ? visibleQueuePriority : prefetchQueuePriority;
}

} // namespace

// The shared state of one key's load. Cancelled waiters stay in the list and are passed over at
// delivery.
struct HistoryImagePreviewLoader::InFlightLoad {
    struct Waiter {
        std::shared_ptr<HistoryImagePreviewRequest> request;
        Completion completion;
    };
    std::vector<Waiter> waiters;
    // Kept so that a later visible request can raise the priority of the queued work.
    std::shared_ptr<HistoryOperationQueue::Operation> operation;
    HistoryImagePreviewLoadPriority priority = HistoryImagePreviewLoadPriority::prefetch;
};

HistoryImagePreviewLoader::HistoryImagePreviewLoader(Producer imageProducer, Producer videoProducer)
    : imageProducer_(
        imageProducer ? std::move(imageProducer) : Producer([](const QString& path, int size, const auto& cancelled) {
            return HistoryImagePreview::load(path, size, cancelled);
        }))
    , videoProducer_(
          videoProducer ? std::move(videoProducer) : Producer([](const QString& path, int size, const auto& cancelled) {
              return HistoryImagePreview::loadVideoFrame(path, size, HistoryImagePreview::videoTimeLimit, cancelled);
          }))
    , cache_(std::make_unique<LruCostCache<HistoryImagePreview>>(cacheCountLimit, cacheCostLimit))
    , alive_(std::make_shared<bool>(true))
    , context_(std::make_unique<QObject>())
    , delivery_(context_.get())
    , queue_(std::make_unique<HistoryOperationQueue>(QStringLiteral("vistel.historyPreviewLoader"), 2))
{
}

// Defined here because the unique_ptr members need HistoryOperationQueue and LruCostCache as
// complete types. The queue goes first, as its operations use the cache, the load table and the
// delivery.
HistoryImagePreviewLoader::~HistoryImagePreviewLoader()
{
    queue_.reset();
}

HistoryImagePreviewLoader& HistoryImagePreviewLoader::shared()
{
    // Allocated once and never deleted, so no destructor runs for it while the process exits.
    static auto* loader = new HistoryImagePreviewLoader();
    return *loader;
}

QString HistoryImagePreviewLoader::cacheKey(const QString& prefix, const QUrl& url, int pixelSize)
{
    // For example "image#/a/b.png#200". The prefix keeps an image and a video decode of one path
    // apart, and the size keeps a small thumbnail from answering a request for a larger one.
    return prefix + QLatin1Char('#') + url.path() + QLatin1Char('#') + QString::number(pixelSize);
}

std::optional<HistoryImagePreview> HistoryImagePreviewLoader::cachedPreview(const QString& key) const
{
    return cache_->value(key);
}

std::shared_ptr<HistoryImagePreviewRequest> HistoryImagePreviewLoader::load(
    const QUrl& url, int pixelSize, HistoryImagePreviewLoadPriority priority, Completion completion)
{
    return start(QStringLiteral("image"), url, pixelSize, priority, std::move(completion), imageProducer_);
}

std::shared_ptr<HistoryImagePreviewRequest> HistoryImagePreviewLoader::loadVideoFrame(
    const QUrl& url, int pixelSize, HistoryImagePreviewLoadPriority priority, Completion completion)
{
    return start(QStringLiteral("video"), url, pixelSize, priority, std::move(completion), videoProducer_);
}

std::shared_ptr<HistoryImagePreviewRequest> HistoryImagePreviewLoader::start(const QString& prefix, const QUrl& url,
    int pixelSize, HistoryImagePreviewLoadPriority priority, Completion completion, const Producer& producer)
{
    MainThread::check("HistoryImagePreviewLoader::load");
    auto request = std::make_shared<HistoryImagePreviewRequest>();
    const QString key = cacheKey(prefix, url, pixelSize);
    if (auto cached = cache_->value(key)) {
        // A cache hit is posted too, and the flag is read when the completion's turn comes, so the
        // caller can still cancel it with the returned request.
        delivery_.post([request, completion = std::move(completion), preview = *cached] {
            if (!request->isCancelled()) {
                completion(preview);
            }
        });
        return request;
    }

    std::lock_guard guard(inFlightLock_);
    // One lock covers the lookup and the insertion below; otherwise two loads could be listed for
    // one key.
    if (const auto existing = inFlight_.constFind(key); existing != inFlight_.constEnd()) {
        (*existing)->waiters.push_back({ request, std::move(completion) });
        // Priority is only ever raised: a visible request lifts a prefetch from -4 to 8, while a
        // prefetch that joins a visible load leaves it at 8.
        if (priority == HistoryImagePreviewLoadPriority::visible
            && (*existing)->priority == HistoryImagePreviewLoadPriority::prefetch) {
            (*existing)->priority = priority;
            (*existing)->operation->setPriority(visibleQueuePriority);
        }
        return request;
    }
    auto load = std::make_shared<InFlightLoad>();
    load->waiters.push_back({ request, std::move(completion) });
    load->priority = priority;
    inFlight_.insert(key, load);
    enqueue(load, key, url.toLocalFile(), pixelSize, producer);
    return request;
}

// Must hold inFlightLock_.
void HistoryImagePreviewLoader::enqueue(const std::shared_ptr<InFlightLoad>& load, const QString& key,
    const QString& path, int pixelSize, const Producer& producer)
{
    // The lock is held so that load->operation is set before another thread can reach the load; a
    // worker that starts at once waits for the lock at the top of decode.
    std::weak_ptr<bool> alive = alive_;
    load->operation = queue_->add(
        [this, alive, key, path, pixelSize, producer] {
            if (alive.lock()) {
                decode(key, path, pixelSize, producer);
            }
        },
        queuePriority(load->priority));
}

bool HistoryImagePreviewLoader::anyWaiterLeft(const QString& key) const
{
    std::lock_guard guard(inFlightLock_);
    return anyWaiterLeftLocked(key);
}

bool HistoryImagePreviewLoader::anyWaiterLeftLocked(const QString& key) const
{
    // A key without a load counts as having no waiter.
    const auto found = inFlight_.constFind(key);
    return found != inFlight_.constEnd()
        && std::any_of((*found)->waiters.begin(), (*found)->waiters.end(),
            [](const auto& waiter) { return !waiter.request->isCancelled(); });
}

void HistoryImagePreviewLoader::decode(const QString& key, const QString& path, int pixelSize, const Producer& producer)
{
    {
        std::lock_guard guard(inFlightLock_);
        // Checking and removing under one lock keeps a new request from joining a load that is
        // about to be dropped.
        if (!anyWaiterLeftLocked(key)) {
            inFlight_.remove(key);
            return;
        }
    }
    HistoryImagePreview preview;
    // A request may miss the cache just before another decode of the key fills it, then find that
    // load already gone from inFlight_ and queue its own. This second look spares the repeated
    // decode.
    if (auto cached = cache_->value(key)) {
        preview = *cached;
    } else {
        // A decode nobody waits for any more stops, so that a burst of
        // cancelled loads cannot hold the two workers.
        bool abandoned = false;
        // The answer latches: once the producer has been told to stop, its result may lack an
        // image, so it must not be cached even if a new request joins before it returns.
        preview = producer(path, pixelSize, [&] { return abandoned = abandoned || !anyWaiterLeft(key); });
        if (abandoned) {
            std::lock_guard guard(inFlightLock_);
            const auto found = inFlight_.constFind(key);
            if (found == inFlight_.constEnd()) {
                return;
            }
            if (anyWaiterLeftLocked(key)) {
                enqueue(*found, key, path, pixelSize, producer); // a request came in meanwhile
            } else {
                inFlight_.remove(key);
            }
            return;
        }
        // The cost is the size of the pixels in bytes: 400 x 300 at 4 bytes each is 1600 * 300 =
        // 480000. A failed decode is cached as well, at cost 0.
        const qint64 cost = preview.image.isNull() ? 0 : qint64(preview.image.bytesPerLine()) * preview.image.height();
        cache_->insert(key, preview, cost);
    }
    std::vector<InFlightLoad::Waiter> waiters;
    {
        std::lock_guard guard(inFlightLock_);
        // Taken out only after the cache is filled, so a request that comes now finds the preview
        // there. The waiters are moved out so that completions run without the lock.
        if (auto load = inFlight_.take(key)) {
            waiters = std::move(load->waiters);
        }
    }
    delivery_.post([waiters = std::move(waiters), preview] {
        for (const auto& waiter : waiters) {
            // Read right before each completion, since an earlier completion in this loop may
            // cancel a later request.
            if (!waiter.request->isCancelled()) {
                waiter.completion(preview);
            }
        }
    });
}

bool HistoryImagePreviewLoader::isInFlight(const QString& key) const
{
    std::lock_guard guard(inFlightLock_);
    return inFlight_.contains(key);
}

std::optional<int> HistoryImagePreviewLoader::queuedPriority(const QString& key) const
{
    std::lock_guard guard(inFlightLock_);
    const auto found = inFlight_.constFind(key);
    if (found == inFlight_.constEnd()) {
        return std::nullopt;
    }
    // Also answers for a load whose decode has begun, as it stays listed until its waiters are
    // taken.
    return queuePriority((*found)->priority);
}

void HistoryImagePreviewLoader::waitUntilIdle()
{
    // Waits for the decodes only; completions already posted may still be due.
    queue_->waitUntilIdle();
}
