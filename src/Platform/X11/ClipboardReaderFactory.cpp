/*
 * Makes the X11 clipboard reader, or returns null when DISPLAY is unset or empty.
 */
#include "Platform/ClipboardReader.h"

#include "Platform/X11/X11ClipboardReader.h"

#include <QtGlobal>

std::unique_ptr<ClipboardReader> ClipboardReaderFactory::make()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return nullptr;
    }
    return std::make_unique<X11ClipboardReader>();
}
