/*
 * Supplies the X11 input monitor, a new one owned by the caller.
 */
#include "Platform/GlobalInputMonitor.h"

#include "Platform/X11/X11GlobalInputMonitor.h"

std::unique_ptr<GlobalInputMonitor> GlobalInputMonitorFactory::make()
{
    return std::make_unique<X11GlobalInputMonitor>();
}
