/*
 * Keeps the process-wide provider behind a function-local static pointer, which makeShared() fills
 * on the main thread and shared() dereferences, so makeShared() has to run first.
 */
#include "Capture/Screen/ScreenSnapshotProvider.h"

#include "Platform/MainThread.h"
#include "Platform/UsageChecks.h"

namespace {

// Lives for the whole process once made.
ScreenSnapshotProvider*& sharedProvider()
{
    static ScreenSnapshotProvider* provider = nullptr;
    return provider;
}

} // namespace

void ScreenSnapshotProvider::makeShared(std::shared_ptr<ScreenCaptureBackend> backend)
{
    MainThread::check("ScreenSnapshotProvider::makeShared");
    if (sharedProvider()) {
        if (UsageChecks::enabled()) {
            UsageChecks::fail("ScreenSnapshotProvider::makeShared called twice");
        }
        // The first provider stays in place, so references already handed out by shared() remain
        // valid.
        return;
    }
    sharedProvider() = new ScreenSnapshotProvider(std::move(backend));
}

ScreenSnapshotProvider& ScreenSnapshotProvider::shared()
{
    if (!sharedProvider()) {
        UsageChecks::fail("ScreenSnapshotProvider::shared before the composition root made it");
    }
    return *sharedProvider();
}
