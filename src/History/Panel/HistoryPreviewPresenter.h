#pragma once

#include "History/Store/HistoryEntry.h"

#include <functional>
#include <vector>

class QScreen;

// Opens the large preview of history entries for the panel. The panel only
// knows whether one is open; the preview's window lives elsewhere.
class HistoryPreviewPresenter {
public:
    struct Callbacks {
        // The user asked to open the entry in the editor; the preview is closed.
        std::function<void(const HistoryEntry&)> onEdit;
        // The preview window closed.
        std::function<void()> onClose;
    };

    virtual ~HistoryPreviewPresenter() = default;
    // Closes an open preview first; when that one stays open (a text that
    // cannot be saved) nothing new opens. Main thread.
    virtual void present(
        const std::vector<HistoryEntry>& entries, const HistoryEntry& start, QScreen* screen, Callbacks callbacks)
        = 0;
    virtual bool isOpen() const = 0;
    // Asks an open preview to close; one editing a text may stay open.
    virtual void close() = 0;
};
