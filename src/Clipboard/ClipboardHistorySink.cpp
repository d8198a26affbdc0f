/*
 * Wraps both settings in lambdas, so each call asks Defaults again.
 */
#include "Clipboard/ClipboardHistorySink.h"

#include "Utilities/Defaults.h"

ClipboardHistorySettings ClipboardHistorySettings::fromDefaults()
{
    return { [] { return Defaults::clipboardTextCacheEnabled(); }, [] { return Defaults::historyCacheEnabled(); } };
}
