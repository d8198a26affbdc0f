#pragma once

#include "Platform/PasteboardRead.h"

#include <functional>
#include <memory>

class QObject;

// Reads what another program holds on the clipboard off the main thread,
// within the request's bounds: its owner is asked on a connection of its own,
// and what it still sends past them is taken and dropped in the background.
class ClipboardReader {
public:
    using Handler = std::function<void(const PasteboardSnapshot&)>;

    // Abandons the reads under way and what owners still send after them.
    virtual ~ClipboardReader() = default;
    // The handler runs on the main thread, unless the context is gone by then.
    // Main thread only.
    virtual void read(const PasteboardRequest& request, QObject* context, Handler handler) = 0;
};

namespace ClipboardReaderFactory {
// The reader of the display's clipboard; nullptr without a display.
std::unique_ptr<ClipboardReader> make();
} // namespace ClipboardReaderFactory
