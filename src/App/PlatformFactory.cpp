/*
 * Assembles the set of platform services for either the real or the fake implementations. Some
 * services are owned by the returned struct, while the settings store and extended attributes are
 * installed process-wide first and then only pointed to. The order matters: installation comes
 * before the pointers are taken. A few services are the same for both choices.
 */
#include "App/PlatformFactory.h"

#include "Platform/ClipboardReader.h"
#include "Platform/ExtendedAttributes.h"
#include "Platform/Fakes/FakeExtendedAttributes.h"
#include "Platform/Fakes/FakeLoginItem.h"
#include "Platform/Fakes/FakeForegroundWindows.h"
#include "Platform/Fakes/FakeGlobalInputMonitor.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/ForegroundWindows.h"
#include "Platform/FreedesktopTrash.h"
#include "Platform/GlobalInputMonitor.h"
#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/JsonFileUserDefaults.h"
#include "Platform/LoginItem.h"
#include "Platform/OwnWindowPresses.h"
#include "Platform/QtPasteboard.h"
#include "Platform/VideoReader.h"
#include "Platform/VideoReaderFactory.h"
#include "Platform/XattrExtendedAttributes.h"

namespace PlatformFactory {

PlatformServices make(PlatformChoice::Implementations implementations)
{
    // Any value other than fake takes the real branch. The capture backend gets the full value
    // instead and makes its own choice.
    const bool fake = implementations == PlatformChoice::Implementations::fake;
    PlatformServices services;
    services.captureBackend
        = PlatformChoice::makeCaptureBackend(implementations, ScreenCaptureBackendFactory::Grabs::repeated);
    if (fake) {
        services.pasteboard = std::make_unique<FakePasteboard>();
        UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>());
        ExtendedAttributes::setStandard(std::make_unique<FakeExtendedAttributes>());
        services.loginItem = std::make_unique<FakeLoginItem>();
        services.inputMonitor = std::make_unique<FakeGlobalInputMonitor>();
        services.foregroundWindows = std::make_unique<FakeForegroundWindows>();
    } else {
        // Another program's content is read without waiting for it.
        services.pasteboard = std::make_unique<QtPasteboard>(ClipboardReaderFactory::make());
        // A second pasteboard object, with its own reader, serves code that goes through the
        // process-wide one; the one above belongs to the returned services.
        Pasteboard::setGeneral(std::make_unique<QtPasteboard>(ClipboardReaderFactory::make()));
        UserDefaults::setStandard(std::make_unique<JsonFileUserDefaults>(JsonFileUserDefaults::defaultPath()));
        ExtendedAttributes::setStandard(std::make_unique<XattrExtendedAttributes>());
        services.loginItem = LoginItem::mainApplication();
        services.inputMonitor = GlobalInputMonitorFactory::make();
        services.foregroundWindows = ForegroundWindowsFactory::make();
    }
    // Must stay below the setStandard calls: taken earlier, the pointer would not refer to the
    // store installed here. The struct doesn't own it, so replacing the standard store later would
    // leave this pointer behind.
    services.settings = &UserDefaults::standard();
    services.attributes = &ExtendedAttributes::standard();
    // From here on nothing depends on the choice, so a run on fakes also gets the FreedesktopTrash
    // at its default root.
    services.trash = std::make_unique<FreedesktopTrash>(FreedesktopTrash::defaultTrashRoot());
    services.videoReader = VideoReaderFactory::make();
    services.ownPresses = OwnWindowPressesFactory::make();
    return services;
}

} // namespace PlatformFactory
