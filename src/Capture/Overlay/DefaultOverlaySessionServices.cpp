/*
 * Fills one OverlaySessionServices value with the program's shared objects, the members of this
 * struct and small lambdas that ask the shared objects when called. What make() reads itself, such
 * as the levels of our own windows, stays as it was at that moment; what a lambda reads, such as
 * shortcuts, popups or history entries, is current at each call. The lambdas capture local copies
 * instead of this struct, so they can outlive it.
 */
#include "Capture/Overlay/DefaultOverlaySessionServices.h"

#include "History/Store/HistoryManager.h"
#include "Capture/Overlay/ColorPickerRunner.h"
#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Overlay/SnapshotUnderPanel.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Capture/Screen/WindowCaptureSource.h"
#include "Platform/KeyMapping.h"
#include "Trigger/HotkeyManager.h"
#include "Translation/OCRService.h"
#include "UI/FloatingWindowStack.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// Copy has its own test in HotkeyManager. For the other shortcuts both key code and modifiers must
// be equal, so an extra modifier held down makes the match fail. A value that is not copy, save or
// previousHistoryImage is compared with the next-image hotkey.
bool matchesShortcut(const QKeyEvent& event, OverlayShortcut shortcut)
{
    if (shortcut == OverlayShortcut::copy) {
        return HotkeyManager::eventMatchesClipboardHotkey(event);
    }
    const HotkeyManager::Hotkey hotkey = shortcut == OverlayShortcut::save ? HotkeyManager::currentFileSaveHotkey()
        : shortcut == OverlayShortcut::previousHistoryImage ? HotkeyManager::currentPreviousHistoryImageHotkey()
                                                            : HotkeyManager::currentNextHistoryImageHotkey();
    return KeyMapping::keyCode(event) == hotkey.keyCode
        && KeyMapping::carbonModifiers(event.modifiers()) == hotkey.modifiers;
}

} // namespace

OverlaySessionServices DefaultOverlaySessionServices::make() const
{
    OverlaySessionServices services;
    services.snapshotProvider = &ScreenSnapshotProvider::shared();
    OverlayPanelPool* pool = &OverlayPanelPool::shared();
    services.panelPool = pool;
    services.displayID = [pool](const QScreen* screen) { return pool->displayID(screen); };
    services.showSnapshotUnderPanel = SnapshotUnderPanel::service(backend);
    // Our own windows' levels are read here, on the main thread.
    const std::map<quint32, int> ownLevels = FloatingWindowStack::shared().levelsByWindowID();
    // A second owner of the backend: the lambdas below hold it by value and keep it alive for as
    // long as the services exist.
    const std::shared_ptr<ScreenCaptureBackend> captureBackend = backend;
    // The level map is copied into the loader, so a window of ours that opens after make() is not
    // in it.
    services.windowSnapshotLoader = [captureBackend, ownLevels](double primaryScreenArea) {
        return WindowDetector::snapshot(primaryScreenArea, *captureBackend, ownLevels);
    };
    services.focusSensitiveDisplays = [captureBackend](const std::vector<ScreenSnapshotTarget>& targets) {
        return WindowDetector::displaysWithFocusSensitiveWindows(targets, *captureBackend);
    };
    services.windowImageLoader = WindowCaptureSource::create(captureBackend)->makeLoader();
    // The monitor, presses, pins, panel and pasteboard are passed on as plain pointers without
    // ownership, so they must outlive the services.
    services.inputMonitor = inputMonitor;
    services.ownPresses = ownPresses;
    services.openPopup = [] { return QApplication::activePopupWidget(); };
    services.modalWindow = [] { return QApplication::activeModalWidget(); };
    services.closeWindow = [](QWidget* window) { window->close(); };
    // The key or click that ended the picker can still come in as raw input a
    // moment later: it is the picker's too.
    services.colorSamplerActive = [] {
        // hasShared() comes first, so shared() is asked only once a runner exists.
        return ColorPickerRunner::hasShared()
            && (ColorPickerRunner::shared().isSampling() || ColorPickerRunner::shared().endedWithin(500));
    };
    services.matchesShortcut = matchesShortcut;
    services.makeEditor = makeEditor;
    services.pins = pins;
    services.recognitionPanel = recognitionPanel;
    services.recognizeText = [](const QImage& image, const CancellationToken& token) {
        return OCRService::recognizeWithSelectedProvider(image, token).text;
    };
    services.historyImageEntries = [] { return HistoryManager::shared().imageEntries(); };
    services.isFavorite = [](const QUrl& url) { return HistoryManager::isFavorite(url); };
    services.addColorToHistory = [](const QString& hex) { HistoryManager::shared().addColor(hex); };
    services.pasteboard = pasteboard;
    return services;
}
