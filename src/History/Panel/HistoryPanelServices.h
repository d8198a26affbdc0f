#pragma once

#include "History/Store/HistoryEntry.h"

#include <functional>
#include <vector>

class HistoryImagePreviewLoader;
class HistoryManager;
class HistoryPanelClock;
class HistoryPanelPointer;
class HistoryPreviewHotkey;
class HistoryPreviewPresenter;
class NotificationCenter;
class Pasteboard;
class QUrl;

// What the panel works with, handed in through its constructors.
struct HistoryPanelServices {
    HistoryManager* store = nullptr;
    HistoryImagePreviewLoader* previews = nullptr;
    HistoryPanelClock* clock = nullptr;
    HistoryPanelPointer* pointer = nullptr;
    HistoryPreviewHotkey* previewHotkey = nullptr;
    NotificationCenter* center = nullptr;
    Pasteboard* pasteboard = nullptr;
    // Reads and writes an entry file's favourite mark (reading: any thread).
    std::function<bool(const QUrl&)> isFavorite;
    std::function<bool(bool favorite, const QUrl&)> setFavorite;
    // Opens the settings window; nothing happens without one.
    std::function<void()> openSettings;
    // Opens the preview window; Space over a tile does nothing without one.
    HistoryPreviewPresenter* previewPresenter = nullptr;

    // The process's store, loader, clock and notification centre, with the
    // preview key and pointer handed in (without a pointer, the one that sees
    // presses in our own windows only).
    static HistoryPanelServices standard(HistoryPreviewHotkey* previewHotkey, HistoryPanelPointer* pointer);
};
