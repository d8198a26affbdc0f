#pragma once

#include "Capture/Overlay/OverlaySessionServices.h"

#include <memory>

class GlobalInputMonitor;
class OverlayPanelPool;
class OwnWindowPresses;
class ScreenCaptureBackend;
class ScreenSnapshotProvider;

namespace TestSupport {

// A capture session's services as the program makes them, over a real
// capture backend and input monitor; the caller adds the editor.
OverlaySessionServices liveOverlaySessionServices(ScreenSnapshotProvider& provider, OverlayPanelPool& pool,
    const std::shared_ptr<ScreenCaptureBackend>& backend, GlobalInputMonitor* input, OwnWindowPresses* ownPresses);

// A panel pool over the real screens, naming each display as the backend lists it.
std::unique_ptr<OverlayPanelPool> liveOverlayPanelPool(const std::shared_ptr<ScreenCaptureBackend>& backend);

} // namespace TestSupport
