#pragma once

#include <functional>

// The global Space key that opens the preview of the hovered tile: held only
// while a previewable tile is hovered.
class HistoryPreviewHotkey {
public:
    virtual ~HistoryPreviewHotkey() = default;
    // False when the key could not be grabbed; the callback runs on the main thread.
    virtual bool registerHistoryPreview(std::function<void()> callback) = 0;
    virtual void unregisterHistoryPreview() = 0;
    virtual bool isRegistered() const = 0;
};
