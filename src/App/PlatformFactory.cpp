#include "App/PlatformFactory.h"

#include "Platform/ExtendedAttributes.h"
#include "Platform/FakeCaptureBackend.h"
#include "Platform/FakeExtendedAttributes.h"
#include "Platform/FakeLoginItem.h"
#include "Platform/FakeForegroundWindows.h"
#include "Platform/FakeGlobalInputMonitor.h"
#include "Platform/FakePasteboard.h"
#include "Platform/ForegroundWindows.h"
#include "Platform/FreedesktopTrash.h"
#include "Platform/GlobalInputMonitor.h"
#include "Platform/InMemoryUserDefaults.h"
#include "Platform/JsonFileUserDefaults.h"
#include "Platform/QtPasteboard.h"
#include "Platform/ScreenCaptureBackendFactory.h"
#include "Platform/VideoReader.h"
#include "Platform/VideoReaderFactory.h"
#include "Platform/XattrExtendedAttributes.h"
#include "Platform/XdgAutostartLoginItem.h"

#include <QCoreApplication>

namespace PlatformFactory {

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

PlatformServices make(Implementations implementations)
{
    const bool fake = implementations == Implementations::fake;
    PlatformServices services;
    services.captureBackend = makeCaptureBackend(implementations);
    if (fake) {
        services.pasteboard = std::make_unique<FakePasteboard>();
        UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>());
        ExtendedAttributes::setStandard(std::make_unique<FakeExtendedAttributes>());
        services.loginItem = std::make_unique<FakeLoginItem>();
        services.inputMonitor = std::make_unique<FakeGlobalInputMonitor>();
        services.foregroundWindows = std::make_unique<FakeForegroundWindows>();
    } else {
        services.pasteboard = std::make_unique<QtPasteboard>();
        UserDefaults::setStandard(std::make_unique<JsonFileUserDefaults>(JsonFileUserDefaults::defaultPath()));
        ExtendedAttributes::setStandard(std::make_unique<XattrExtendedAttributes>());
        services.loginItem = std::make_unique<XdgAutostartLoginItem>(
            XdgAutostartLoginItem::defaultDesktopFilePath(), QCoreApplication::applicationFilePath());
        services.inputMonitor = GlobalInputMonitorFactory::make();
        services.foregroundWindows = ForegroundWindowsFactory::make();
    }
    services.settings = &UserDefaults::standard();
    services.attributes = &ExtendedAttributes::standard();
    services.trash = std::make_unique<FreedesktopTrash>(FreedesktopTrash::defaultTrashRoot());
    services.videoReader = VideoReaderFactory::make();
    return services;
}

} // namespace PlatformFactory
