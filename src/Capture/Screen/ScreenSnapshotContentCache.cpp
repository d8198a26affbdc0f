/*
 * Keeps one listing of displays and windows for the current epoch and lets concurrent callers
 * share a single fetch. A request is answered from the cache when the listing has every required
 * identifier, otherwise by a fetch and, if needed, one more. A caller must first synchronize to
 * its epoch, since requests for another one are cancelled.
 */
#include "Capture/Screen/ScreenSnapshotContentCache.h"

#include "Platform/CancellationError.h"

ScreenSnapshotContentCache::ScreenSnapshotContentCache(std::shared_ptr<ScreenCaptureBackend> backend)
    : backend_(std::move(backend))
{
}

int ScreenSnapshotContentCache::activeEpoch() const
{
    std::lock_guard guard(mutex_);
    return activeEpoch_;
}

bool ScreenSnapshotContentCache::hasCachedContent() const
{
    std::lock_guard guard(mutex_);
    return cachedContent_.has_value();
}

bool ScreenSnapshotContentCache::isSuitable(const ShareableContent& content,
    const std::set<quint32>& requiredDisplayIDs, const std::set<quint32>& requiredWindowIDs)
{
    for (quint32 id : requiredDisplayIDs) {
        if (!content.display(id)) {
            return false;
        }
    }
    for (quint32 id : requiredWindowIDs) {
        if (!content.window(id)) {
            return false;
        }
    }
    return true;
}

void ScreenSnapshotContentCache::synchronize(int epoch)
{
    std::optional<ContentLoad> dropped;
    {
        std::lock_guard guard(mutex_);
        // Epochs only move forward: with 3 active, a late call for 2 changes nothing.
        if (activeEpoch_ >= epoch) {
            return;
        }
        activeEpoch_ = epoch;
        cachedContent_.reset();
        dropped.swap(loading_);
    }
    // Cancelled after the lock is released, so waiters woken by it can take the mutex for their
    // clean-up.
    if (dropped) {
        dropped->task.cancel();
    }
}

ShareableContent ScreenSnapshotContentCache::displayContent(const std::set<quint32>& requiredDisplayIDs,
    const std::set<quint32>& requiredWindowIDs, int cacheEpoch, const CancellationToken& caller)
{
    {
        std::lock_guard guard(mutex_);
        if (cacheEpoch != activeEpoch_) {
            throw CancellationError();
        }
        if (cachedContent_ && isSuitable(*cachedContent_, requiredDisplayIDs, requiredWindowIDs)) {
            return *cachedContent_;
        }
    }
    // The epoch may change during this unlocked wait, hence the second check below.
    ShareableContent fresh = loadFreshContent(caller);
    {
        std::lock_guard guard(mutex_);
        if (cacheEpoch != activeEpoch_) {
            throw CancellationError();
        }
        if (isSuitable(fresh, requiredDisplayIDs, requiredWindowIDs)) {
            cachedContent_ = fresh;
            return fresh;
        }
        // The fetch may have been joined midway and predate a new window, so an incomplete listing
        // is dropped and fetched once more.
        cachedContent_.reset();
    }
    ShareableContent second = loadFreshContent(caller);
    std::lock_guard guard(mutex_);
    if (cacheEpoch != activeEpoch_) {
        throw CancellationError();
    }
    // Kept without a suitability test; callers must handle identifiers that are still absent.
    cachedContent_ = second;
    return second;
}

ShareableContent ScreenSnapshotContentCache::loadFreshContent(const CancellationToken& caller)
{
    ContentLoad load;
    {
        std::lock_guard guard(mutex_);
        if (loading_) {
            load = *loading_;
        } else {
            auto backend = backend_;
            load = { QUuid::createUuid(), BackgroundTask<ShareableContent>::start([backend](const CancellationToken&) {
                        return backend->shareableContent({ false, false });
                    }) };
            loading_ = load;
        }
    }
    // A wait ends when the fetch ends, is dropped by an epoch switch, or the
    // caller is cancelled.
    CancellationToken wake;
    CancellationHandlerScope callerScope(caller, [wake] { wake.cancel(); });
    CancellationHandlerScope loadScope(load.task.token(), [wake] { wake.cancel(); });
    auto clearIfCurrent = [&] {
        std::lock_guard guard(mutex_);
        // Another caller may have started a new fetch since this one ended; comparing identifiers
        // keeps that one joinable.
        if (loading_ && loading_->id == load.id) {
            loading_.reset();
        }
    };
    try {
        ShareableContent content = load.task.value(wake);
        clearIfCurrent();
        return content;
    } catch (...) {
        // A cancelled caller ends only its own wait. The running fetch stays in place for others,
        // while a failed one is removed so that the next call starts afresh.
        if (load.task.isFinished()) {
            clearIfCurrent();
        }
        throw;
    }
}
