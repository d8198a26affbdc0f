#pragma once

#include "UI/StatusMenuItem.h"
#include "Utilities/PointImage.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class ActiveWindowChanges;
class CaptureSessionFactory;
class ClipboardTextHistoryMonitor;
class GlobalInputMonitor;
class HotkeyManager;
class OwnWindowPresses;
class Pasteboard;
class QObject;
class QScreen;

// What the coordinator works with, made once by the composition root (tests
// hand in fakes). Hooks of neighbours that this build lacks stay empty; their
// triggers then do nothing.
struct AppDelegateServices {
    HotkeyManager* hotkeys = nullptr;
    GlobalInputMonitor* inputMonitor = nullptr;
    // Which window of ours a key press the monitor heard went to; without it, none of ours.
    OwnWindowPresses* ownPresses = nullptr;
    // Another window became active: a double tap never spans it.
    ActiveWindowChanges* activeWindowChanges = nullptr;
    CaptureSessionFactory* sessions = nullptr;
    // The clipboard: the copied file list stands for the file manager's
    // selection, and copied images are edited from it.
    Pasteboard* pasteboard = nullptr;
    // Records what other programs copy into the history; started at launch,
    // stopped at the end.
    ClipboardTextHistoryMonitor* clipboardTextHistoryMonitor = nullptr;
    // A screen's display identifier; nothing for a screen without one.
    std::function<std::optional<quint32>(const QScreen*)> displayID;

    // Warms the overlay's panels and the screen-content listing at start; the
    // second renews both for the displays there are after a change.
    std::function<void()> prewarmCapture;
    std::function<void()> renewCaptureForDisplays;

    // Launch gate: login item enabled, input observable, screen readable.
    std::function<bool()> launchGatePasses;
    // The settings window in its two forms, and closing the startup form
    // when an image is opened from outside.
    std::function<void()> showStartupDialog;
    std::function<void()> showSettings;
    std::function<void()> dismissStartupDialogForExternalOpen;

    // The history: stores an image (with the PNG bytes when given).
    std::function<void(const PointImage&, const std::optional<QByteArray>& pngData)> addToHistory;
    std::function<bool()> hasFavoriteHistoryEntries;
    std::function<void()> toggleHistoryPanel;
    // Takes the open history dialog off the screen for a capture session;
    // the result brings it back when the session ends.
    std::function<std::function<void()>()> hideHistoryForCapture;

    // A toast with a text (already localised) on a screen (nothing: the main
    // one) for a time; the default is the floating toast window.
    std::function<void(const QString& text, QScreen* screen, double durationS)> showToast;
    // Takes the toast off screen when it still shows this text.
    std::function<void(const QString& text)> dismissToast;

    // A still image of a whole screen, waiting at most the time given.
    std::function<std::optional<PointImage>(QScreen* screen, int timeoutMs)> captureScreen;

    // The editor's private folder for copies of opened files.
    std::function<void()> clearEditTempFolder;
    // Copies a regular file into it (off the main thread); the copy's path,
    // or nothing, reaches `done` on the main thread.
    std::function<void(const QString& path, QObject* context, std::function<void(std::optional<QString>)> done)>
        copyToEditTemp;

    // Remembers the other program's window that is active now; the result
    // gives it the focus back, once.
    std::function<std::function<void()>()> captureFrontmostApplication;

    // Neighbours: pins, merge, upload, colour picker, recording.
    std::function<void()> pinSelectedImages;
    std::function<void()> pinClipboardImage;
    std::function<void()> pinClipboardText;
    // After a change of the displays: pins go along with their display, or
    // onto the nearest one when theirs went away.
    std::function<void()> keepPinsOnDisplays;
    // The tray item opens an empty merge; the hot key starts from the selected
    // or copied images.
    std::function<void()> openImageMerge;
    std::function<void()> openImageMergeFromSelection;
    std::function<bool()> isImageMergeWindowVisible;
    std::function<void()> uploadFiles;
    std::function<void()> pickColor;
    std::function<bool()> isRecording;
    std::function<void()> stopRecording;
    // The overlay's record selection: global screen coordinates (y-up) on a screen.
    std::function<void(const QRectF& rect, QScreen* screen)> beginRecording;

    // A screenshot started from the keyboard (the day's first may check for
    // updates), and the tray menu's update item.
    std::function<void()> screenshotShortcutUsed;
    std::function<StatusMenuItem()> updateMenuItem;

    // Whether to create the tray icon and menu (tests of other paths leave it out).
    bool statusItem = true;
    // The countdown's tick; tests shorten it.
    int countdownTickMs = 1000;
};
