/*
 * Defines the special members where the service types are complete: the header only declares them,
 * and unique_ptr needs the full type to destroy its object.
 */
#include "App/PlatformServices.h"

#include "Platform/ForegroundWindows.h"
#include "Platform/GlobalInputMonitor.h"
#include "Platform/LoginItem.h"
#include "Platform/OwnWindowPresses.h"
#include "Platform/Pasteboard.h"
#include "Platform/ScreenCaptureBackend.h"
#include "Platform/Trash.h"
#include "Platform/VideoReader.h"

PlatformServices::PlatformServices() = default;
PlatformServices::~PlatformServices() = default;
PlatformServices::PlatformServices(PlatformServices&&) noexcept = default;
PlatformServices& PlatformServices::operator=(PlatformServices&&) noexcept = default;
