/*
 * Makes the X11 reader for clipboard text; with DISPLAY unset or empty the result is null.
 */
#include "Platform/ClipboardTextReader.h"

#include "Platform/X11/X11ClipboardTextReader.h"

#include <QtGlobal>

std::unique_ptr<ClipboardTextReader> ClipboardTextReaderFactory::make()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return nullptr;
    }
    return std::make_unique<X11ClipboardTextReader>();
}
