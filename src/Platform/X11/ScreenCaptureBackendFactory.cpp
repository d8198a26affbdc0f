#include "Platform/ScreenCaptureBackendFactory.h"

#include "Platform/X11/X11CaptureBackend.h"

std::shared_ptr<ScreenCaptureBackend> ScreenCaptureBackendFactory::make(Grabs grabs)
{
    X11CaptureBackend::Options options;
    if (grabs == Grabs::once) {
        options.grabMethod = X11CaptureBackend::GrabMethod::getImage;
    }
    // Each display gets the scale Qt gives its screen, also in the agent,
    // which has no Qt screen of its own.
    options.scaleSettings = DisplayScaleRule::fromEnvironment();
    return std::make_shared<X11CaptureBackend>(options);
}
