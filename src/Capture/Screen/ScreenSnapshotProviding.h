#pragma once

#include "Capture/Screen/ScreenSnapshotEvent.h"
#include "Capture/Screen/ScreenSnapshotTarget.h"

#include <functional>
#include <set>
#include <vector>

// How an overlay session holds its snapshot provider.
class ScreenSnapshotProviding {
public:
    using EventHandler = std::function<void(const ScreenSnapshotEvent&)>;
    using CancelFunction = std::function<void()>;

    virtual ~ScreenSnapshotProviding() = default;
    virtual void prewarm() = 0;
    virtual void invalidateAndPrewarm(const std::set<quint32>& displayIDs) = 0;
    // The handler runs on a background thread; after the cancel function has
    // returned it is never called again.
    virtual CancelFunction capture(const std::vector<ScreenSnapshotTarget>& targets,
        const std::set<quint32>& excludingWindowIDs, EventHandler eventHandler)
        = 0;
};
