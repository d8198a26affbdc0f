/*
 * Builds the capture settings from a backend and the process's own windows. The window callbacks
 * look up the shared stack when a capture calls them, so they act on the windows present then.
 */
#include "Capture/Overlay/CaptureEnvironment.h"

#include "UI/FloatingWindowStack.h"
#include "UI/ToastWindow.h"

ScreenCapturer::Environment CaptureEnvironment::live(std::shared_ptr<ScreenCaptureBackend> backend)
{
    ScreenCapturer::Environment environment;
    environment.backend = std::move(backend);
    environment.captureExcludedWindowNumbers = &ToastWindow::captureExcludedWindowNumbers;
    environment.hideOwnWindows = [] { return FloatingWindowStack::shared().hideForCapture(); };
    environment.keepOwnWindowsOutOf = [](const QRectF& area) { return FloatingWindowStack::shared().keepOutOf(area); };
    return environment;
}
