#include "Capture/Screen/ScreenSnapshotProvider.h"

#include "Platform/ScreenCaptureBackendFactory.h"

// Kept apart so that programs which never use the shared instance need not
// link a backend implementation.
ScreenSnapshotProvider& ScreenSnapshotProvider::shared()
{
    static ScreenSnapshotProvider* provider = new ScreenSnapshotProvider(ScreenCaptureBackendFactory::make());
    return *provider;
}
