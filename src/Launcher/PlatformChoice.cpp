/*
 * Picks the system or the fake implementations from one environment variable and makes the
 * matching capture backend. An unset variable, or a value other than exactly "fake" in lower case,
 * means the system ones.
 */
#include "Launcher/PlatformChoice.h"

#include "Platform/Fakes/FakeCaptureBackend.h"

namespace PlatformChoice {

Implementations fromEnvironment()
{
    return qEnvironmentVariable("VISTEL_PLATFORM") == QLatin1String("fake") ? Implementations::fake
                                                                            : Implementations::system;
}

std::shared_ptr<ScreenCaptureBackend> makeCaptureBackend(
    Implementations implementations, ScreenCaptureBackendFactory::Grabs grabs)
{
    if (implementations == Implementations::fake) {
        return std::make_shared<FakeCaptureBackend>();
    }
    return ScreenCaptureBackendFactory::make(grabs);
}

} // namespace PlatformChoice
