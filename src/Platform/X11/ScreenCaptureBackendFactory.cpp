#include "Platform/ScreenCaptureBackendFactory.h"

#include "Platform/FakeCaptureBackend.h"
#include "Platform/X11/X11CaptureBackend.h"

#include <QGuiApplication>
#include <QScreen>

std::shared_ptr<ScreenCaptureBackend> ScreenCaptureBackendFactory::make()
{
    if (qEnvironmentVariable("VISTEL_CAPTURE_BACKEND") == QLatin1String("fake")) {
        return std::make_shared<FakeCaptureBackend>();
    }
    X11CaptureBackend::Options options;
    // One scale for all displays.
    if (auto* screen = QGuiApplication::primaryScreen()) {
        options.scale = screen->devicePixelRatio();
    }
    return std::make_shared<X11CaptureBackend>(options);
}
