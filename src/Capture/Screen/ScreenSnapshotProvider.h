#pragma once

#include "Capture/Screen/ScreenSnapshotCacheEpoch.h"
#include "Capture/Screen/ScreenSnapshotContentCache.h"
#include "Capture/Screen/ScreenSnapshotProviding.h"
#include "Platform/ScreenCaptureBackend.h"

#include <atomic>
#include <memory>

// Frozen images of every display for the overlay, captured in parallel, each
// reported as soon as it exists, then one `finished`. The listing of displays
// and windows is cached ahead of time and invalidated by an epoch on every
// change of the display configuration.
class ScreenSnapshotProvider final : public ScreenSnapshotProviding {
public:
    explicit ScreenSnapshotProvider(std::shared_ptr<ScreenCaptureBackend> backend);
    ~ScreenSnapshotProvider() override;

    // The process-wide provider. The composition root makes it once, over the
    // program's capture backend, before anyone asks for it.
    static void makeShared(std::shared_ptr<ScreenCaptureBackend> backend);
    static ScreenSnapshotProvider& shared();

    // Besides the listing, each display is grabbed once and the images let
    // go: whatever the backend keeps for later grabs is then ready.
    void prewarm() override;
    void invalidateAndPrewarm(const std::set<quint32>& displayIDs) override;
    CancelFunction capture(const std::vector<ScreenSnapshotTarget>& targets,
        const std::set<quint32>& excludingWindowIDs, EventHandler eventHandler) override;

    static DisplayCaptureRequest makeStreamConfiguration(const ScreenSnapshotTarget& target);
    static ScreenSnapshotEvent capture(ScreenCaptureBackend& backend, const ScreenSnapshotTarget& target,
        const ShareableContent& content, const std::vector<quint32>& excludedWindows);

    ScreenSnapshotContentCache& contentCache() { return *contentCache_; }
    int cacheEpoch() const { return cacheEpoch_->value(); }
    // Whether the warm-up of the current epoch has finished.
    bool isWarm() const;

private:
    void startWarmup(int epoch, const std::set<quint32>& displayIDs);

    std::shared_ptr<ScreenCaptureBackend> backend_;
    std::shared_ptr<ScreenSnapshotContentCache> contentCache_;
    std::shared_ptr<ScreenSnapshotCacheEpoch> cacheEpoch_;
    std::shared_ptr<std::atomic<int>> warmEpoch_ = std::make_shared<std::atomic<int>>(-1);
};
