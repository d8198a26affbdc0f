#pragma once

#include "Capture/Screen/DetectedWindow.h"
#include "Capture/Screen/ScreenSnapshotTarget.h"
#include "Capture/Screen/WindowDetectionError.h"

#include <QPointF>

#include <map>
#include <optional>
#include <set>
#include <vector>

class ScreenCaptureBackend;

// The on-screen windows of one capture session, front to back, and the
// questions the overlay asks of them.
class WindowDetector {
public:
    struct SnapshotResult {
        std::vector<DetectedWindow> windows;
        std::optional<WindowDetectionError> error;
    };

    WindowDetector() = default;

    // One filtered list of the on-screen windows; any thread. Our own windows
    // have no window-manager layer of their own: ownWindowLevels gives theirs
    // by window id (the overlay's panels at the screen-saver level and above
    // are left out).
    static SnapshotResult snapshot(
        double primaryScreenArea, ScreenCaptureBackend& backend, const std::map<quint32, int>& ownWindowLevels = {});

    void apply(std::vector<DetectedWindow> windows);
    const std::vector<DetectedWindow>& windows() const { return windows_; }
    std::optional<DetectedWindow> windowAt(const QPointF& cgPoint) const;
    bool usesCompositedScreenBackdrop(quint32 windowID) const;

    static std::set<quint32> displaysWithFocusSensitiveWindows(
        const std::vector<ScreenSnapshotTarget>& targets, ScreenCaptureBackend& backend);

private:
    std::vector<DetectedWindow> windows_;
};
