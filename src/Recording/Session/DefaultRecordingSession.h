#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class GlobalInputMonitor;
class OwnWindowPresses;
class QMenu;
class QScreen;
class RecordingSession;
class ScreenCaptureBackend;

// The recording session of the running program, on the desktop's real
// services: X11 grabs, the FFmpeg writer and reader, PulseAudio, the file
// manager and the history store. The program links their implementations.
namespace DefaultRecordingSession {

struct Inputs {
    std::shared_ptr<ScreenCaptureBackend> captureBackend;
    GlobalInputMonitor* inputMonitor = nullptr;
    OwnWindowPresses* ownPresses = nullptr;
    std::function<std::optional<quint32>(const QScreen*)> displayID;
    // Adds a saved recording to the history.
    std::function<void(const QString& path)> addToHistory;
    // The tray's side of a recording without room for its bar.
    std::function<bool(QMenu* menu)> showControlsInTray;
    std::function<QString()> stopShortcutText;
};

std::unique_ptr<RecordingSession> make(Inputs inputs, QObject* parent = nullptr);

} // namespace DefaultRecordingSession
