#pragma once

#include <functional>

class HistoryImagePreviewLoader;
class HistoryManager;
class HistoryPanelClock;
class HistoryPanelPointer;
class HistoryPreviewHotkey;
class NotificationCenter;
class QUrl;

// What the panel works with, handed in through its constructors.
struct HistoryPanelServices {
    HistoryManager* store = nullptr;
    HistoryImagePreviewLoader* previews = nullptr;
    HistoryPanelClock* clock = nullptr;
    HistoryPanelPointer* pointer = nullptr;
    HistoryPreviewHotkey* previewHotkey = nullptr;
    NotificationCenter* center = nullptr;
    // Reads an entry file's favourite mark (any thread).
    std::function<bool(const QUrl&)> isFavorite;
    // Opens the settings window; nothing happens without one.
    std::function<void()> openSettings;

    // The process's store, loader, clock, pointer and notification centre;
    // the preview key is the one handed in (none until the shell provides it).
    static HistoryPanelServices standard(HistoryPreviewHotkey* previewHotkey = nullptr);
};
