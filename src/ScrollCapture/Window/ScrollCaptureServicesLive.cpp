#include "ScrollCapture/Window/ScrollCaptureServices.h"

#include "Platform/KeyboardGrab.h"
#include "Platform/SyntheticInput.h"

std::shared_ptr<const ScrollCaptureServices> ScrollCaptureServices::live(std::shared_ptr<ScreenCaptureBackend> backend,
    GlobalInputMonitor* inputMonitor, std::function<bool()> accessibilityGranted)
{
    auto services = std::make_shared<ScrollCaptureServices>();
    services->backend = std::move(backend);
    services->inputMonitor = inputMonitor;
    services->accessibilityGranted = std::move(accessibilityGranted);
    services->syntheticInput = SyntheticInputFactory::make();
    services->makeKeyboardGrab = [] { return KeyboardGrabFactory::make(); };
    return services;
}
