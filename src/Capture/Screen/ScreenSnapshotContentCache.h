#pragma once

#include "Platform/BackgroundTask.h"
#include "Platform/CancellationToken.h"
#include "Platform/ScreenCaptureBackend.h"

#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>
#include <set>

// The listing cache of the snapshot provider. Its state changes only under
// its lock; a caller waiting for a fetch holds no lock, so others may join
// the same fetch meanwhile, and an epoch check after every wait makes a stale
// listing harmless.
class ScreenSnapshotContentCache {
public:
    explicit ScreenSnapshotContentCache(std::shared_ptr<ScreenCaptureBackend> backend);

    // A listing that serves the epoch; throws CancellationError when the cache
    // serves another epoch, or the fetch's error. Waits end early when the
    // caller's token is cancelled.
    ShareableContent displayContent(const std::set<quint32>& requiredDisplayIDs,
        const std::set<quint32>& requiredWindowIDs, int cacheEpoch, const CancellationToken& caller);
    ShareableContent loadFreshContent(const CancellationToken& caller);
    void synchronize(int epoch);
    static bool isSuitable(const ShareableContent& content, const std::set<quint32>& requiredDisplayIDs,
        const std::set<quint32>& requiredWindowIDs);

    int activeEpoch() const;
    bool hasCachedContent() const;

private:
    struct ContentLoad {
        QUuid id;
        BackgroundTask<ShareableContent> task;
    };

    std::shared_ptr<ScreenCaptureBackend> backend_;
    mutable std::mutex mutex_;
    std::optional<ShareableContent> cachedContent_;
    std::optional<ContentLoad> loading_;
    int activeEpoch_ = 0;
};
