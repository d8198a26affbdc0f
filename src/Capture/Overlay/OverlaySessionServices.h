#pragma once

#include "Capture/Screen/DetectedWindow.h"
#include "Capture/Screen/ScreenSnapshotTarget.h"
#include "Capture/Screen/WindowDetector.h"
#include "Capture/Screen/WindowImageLoader.h"
#include "Handoffs/EditWindowControlling.h"
#include "History/Store/HistoryEntry.h"

#include "Platform/CancellationToken.h"

#include <QImage>
#include <QUrl>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class GlobalInputMonitor;
class OwnWindowPresses;
class QKeyEvent;
class OCRTranslatePanelPresenting;
class OverlayPanelPool;
class Pasteboard;
class PinLaunching;
class QScreen;
class QWidget;
class ScreenSnapshotProviding;

// The stored shortcuts the overlay's key table asks about.
enum class OverlayShortcut { copy, save, previousHistoryImage, nextHistoryImage };

// What a capture session works with, handed in by its creator: the capture
// services, the neighbours it hands its result to, and the questions it asks
// of the desktop. The composition root fills it once; tests fill it with fakes.
struct OverlaySessionServices {
    // Per-display snapshots and the panels they are shown on.
    ScreenSnapshotProviding* snapshotProvider = nullptr;
    OverlayPanelPool* panelPool = nullptr;
    // A screen's display identifier; nothing for a screen without one.
    std::function<std::optional<quint32>(const QScreen*)> displayID;
    // Has the window system draw a display's snapshot as its panel's
    // background, so that the panel shows it as it maps; returns what takes
    // it away again, or nothing when that cannot be done.
    std::function<std::function<void()>(QWidget* panel, const QImage& snapshot)> showSnapshotUnderPanel;
    // The on-screen windows, for a primary screen area in square points; any thread.
    std::function<WindowDetector::SnapshotResult(double primaryScreenArea)> windowSnapshotLoader;
    // Displays where taking the keyboard focus would change what is shown.
    std::function<std::set<quint32>(const std::vector<ScreenSnapshotTarget>&)> focusSensitiveDisplays;
    // One window's own image, for window clicks.
    WindowImageLoader windowImageLoader;

    // Escape, right clicks and modifiers sent to other programs.
    GlobalInputMonitor* inputMonitor = nullptr;
    // Which window of ours a press heard there went to; without it, none of ours.
    OwnWindowPresses* ownPresses = nullptr;
    // The popup menu or modal dialog of ours that is open, and how to close
    // it directly (no synthetic key press).
    std::function<QWidget*()> openPopup;
    std::function<QWidget*()> modalWindow;
    std::function<void(QWidget*)> closeWindow;
    // True while our colour picker samples: Escape and right clicks are then the picker's.
    std::function<bool()> colorSamplerActive;
    // Whether a key event is the stored shortcut (modifiers exactly equal).
    std::function<bool(const QKeyEvent&, OverlayShortcut)> matchesShortcut;

    // The neighbours a finished selection goes to.
    EditWindowControllerFactory makeEditor;
    PinLaunching* pins = nullptr;
    OCRTranslatePanelPresenting* recognitionPanel = nullptr;
    // Recognises an image's text with the configured provider; blocks its
    // (background) thread; throws OCRProviderError or CancellationError.
    std::function<QString(const QImage&, const CancellationToken&)> recognizeText;

    // The history's image entries, newest first; favourites; colour entries.
    std::function<std::vector<HistoryEntry>()> historyImageEntries;
    std::function<bool(const QUrl&)> isFavorite;
    std::function<void(const QString& hex)> addColorToHistory;
    Pasteboard* pasteboard = nullptr;
};
