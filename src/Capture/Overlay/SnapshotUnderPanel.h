#pragma once

#include "Capture/Overlay/OverlaySessionServices.h"

#include <memory>

class ScreenCaptureBackend;

namespace SnapshotUnderPanel {

// Opaque panels get their display's snapshot drawn by the window system as
// they map, when the capture backend can do that.
decltype(OverlaySessionServices::showSnapshotUnderPanel) service(std::shared_ptr<ScreenCaptureBackend> backend);

} // namespace SnapshotUnderPanel
