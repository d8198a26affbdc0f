/*
 * Fills the service set with the caller's capture environment, monitor and permission check, and
 * with platform input objects. The monitor is held as a plain pointer, so it must outlive the
 * services.
 */
#include "ScrollCapture/Window/ScrollCaptureServices.h"

#include "Platform/KeyboardGrab.h"
#include "Platform/SyntheticInput.h"

std::shared_ptr<const ScrollCaptureServices> ScrollCaptureServices::live(
    ScreenCapturer::Environment capture, GlobalInputMonitor* inputMonitor, std::function<bool()> accessibilityGranted)
{
    auto services = std::make_shared<ScrollCaptureServices>();
    services->capture = std::move(capture);
    services->inputMonitor = inputMonitor;
    services->accessibilityGranted = std::move(accessibilityGranted);
    services->syntheticInput = SyntheticInputFactory::make();
    // Stored as a function, so no grab is made until it is called.
    services->makeKeyboardGrab = [] { return KeyboardGrabFactory::make(); };
    return services;
}
