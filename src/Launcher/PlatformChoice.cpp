#include "Launcher/PlatformChoice.h"

#include "Platform/FakeCaptureBackend.h"
#include "Platform/ScreenCaptureBackendFactory.h"

namespace PlatformChoice {

Implementations fromEnvironment()
{
    return qEnvironmentVariable("VISTEL_PLATFORM") == QLatin1String("fake") ? Implementations::fake
                                                                            : Implementations::system;
}

std::shared_ptr<ScreenCaptureBackend> makeCaptureBackend(Implementations implementations)
{
    if (implementations == Implementations::fake) {
        return std::make_shared<FakeCaptureBackend>();
    }
    return ScreenCaptureBackendFactory::make();
}

} // namespace PlatformChoice
