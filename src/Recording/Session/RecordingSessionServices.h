#pragma once

#include "Recording/Session/RecordingHUDPanel.h"
#include "Recording/Session/RecordingSaverServices.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class GlobalInputMonitor;
class MicrophonePermission;
class OwnWindowPresses;
class QMenu;
class QScreen;
class RecordingEngine;

// What a recording session works with, made once by the composition root;
// tests hand in fakes.
struct RecordingSessionServices {
    // A new engine for one recording, at 30 frames per second.
    std::function<std::unique_ptr<RecordingEngine>()> makeEngine;
    // Watches for Escape anywhere on the desktop.
    GlobalInputMonitor* inputMonitor = nullptr;
    // Which window of ours a key press the monitor saw went to; without it,
    // none of ours.
    OwnWindowPresses* ownPresses = nullptr;
    MicrophonePermission* microphonePermission = nullptr;
    // The microphone inputs for the bar's device menu, sorted for display.
    RecordingHUDPanel::DeviceList availableDevices;
    // A screen's display identifier; nothing for a screen without one.
    std::function<std::optional<quint32>(const QScreen*)> displayID;
    // Opens the sound settings; pavucontrol when installed, when unset.
    std::function<void()> openMicrophoneSettings;
    // The alert for a microphone that may not be used; a message box when unset.
    std::function<void()> presentMicrophoneDeniedAlert;
    // A toast with a localised text for a time; the floating toast, kept out
    // of the recorded rectangle, when unset.
    std::function<void(const QString& text, double durationS)> showToast;
    // Keeps our floating windows above the overlay level (toasts, tooltips,
    // progress panels) out of an area (Qt's global coordinates) while it is
    // recorded, until what it returns runs; the floating window stack's, when
    // unset.
    std::function<std::function<void()>(const QRectF& area)> keepOwnWindowsOutOf;
    // Recordings a killed program left in progress; none when unset.
    std::function<QStringList()> interruptedRecordings;
    // Shows the recording's own menu in place of the tray icon's menu, or the
    // tray's own menu again for none; false when no tray shows it. Used when
    // the control bar has no room outside the recorded area.
    std::function<bool(QMenu* menu)> showControlsInTray;
    // How the hot key that stops a recording reads, for the notice that tells
    // where the controls went.
    std::function<QString()> stopShortcutText;
    RecordingSaverServices saving;
};
