#pragma once

#include "Recording/Session/RecordingBorderPanel.h"
#include "Recording/Session/RecordingHUDPanel.h"
#include "Recording/Session/RecordingSessionServices.h"
#include "Recording/Session/RecordingTrayMenu.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QScreen;
class RecordingDisplayWatch;
class RecordingError;
class RecordingSaver;
class SessionEscapeMonitors;

// At most one screen recording: a red border around the rectangle, the
// control bar beside it, Escape to cancel, the engine wired to both, and the
// finished file handed to saving. The shell asks whether a recording runs
// (its hot keys then only stop it) and hears when that changes. Nothing of
// ours may show in the frames: the bar, its toasts, the device menu and the
// alert stand outside the recorded area, on another display when needed, and
// any other toast or floating panel of ours is kept off the area; when the
// bar fits nowhere its controls go to the tray menu and a notice says so
// before the first frame. The area lies on one display; when that display
// goes, the recording ends and is saved with a notice, and when another
// goes, the bar stays on one that shows it. Main thread only.
class RecordingSession final : public QObject {
    Q_OBJECT
public:
    explicit RecordingSession(RecordingSessionServices services, QObject* parent = nullptr);
    ~RecordingSession() override;

    // rect: global screen coordinates (y-up) on the screen given. Does
    // nothing while a recording runs.
    void beginRecording(const QRectF& rect, QScreen* screen);
    bool isRecording() const { return engine_ != nullptr; }
    // The screenshot hot key and the tray during a recording.
    void stopRecording();
    // Moves a window of ours (shown or about to show) that would be in the
    // recorded area beside it, and leaves one that is clear where it is;
    // false when it fits nowhere. True without a recording.
    bool keepOutOfRecording(QWidget* window) const;
    // At start: recordings a killed program left in progress go where a
    // finished recording goes, each with a toast, once they are checked.
    void recoverInterruptedRecordings();

    // A recording began or ended: the shell re-applies its hot keys.
    std::function<void()> onRecordingStateChanged;

    // How long the notice that the controls went to the tray stays up before
    // the first frame is taken.
    static constexpr int controlsNoticeMs = 3000;

    // The parts of the running session (none between sessions), for tests.
    RecordingEngine* engine() const { return engine_.get(); }
    RecordingHUDPanel* hudPanel() const { return hudPanel_; }
    RecordingTrayMenu* trayMenu() const { return trayMenu_; }
    // The engine waits for the notice about the controls to go.
    bool isWaitingToStart() const { return startTimer_ != nullptr; }
    RecordingBorderPanel* borderPanel() const { return borderPanel_; }
    RecordingSaver& saver() const { return *saver_; }
    QRectF recordingScreenRect() const { return recordingScreenRect_; }

private:
    // Stop, pause and resume, for the bar or the tray menu.
    struct ControlActions {
        std::function<void()> stop;
        std::function<void()> pause;
        std::function<void()> resume;
    };
    ControlActions controlActions();
    void installBarCallbacks();
    void installEngineCallbacks();
    void handleMicrophoneToggle(bool enabled);
    void presentMicrophoneDeniedAlert();
    // Moves a window of ours out of the recorded area; false when it fits nowhere.
    bool placeOutsideRecording(QWidget* window) const;
    void openMicrophoneSystemSettings();
    void updateRecordingHUD(int seconds);
    std::optional<QRectF> hudFrame() const;
    void showControlsInTray();
    // A display change: a recording whose display went ends and is saved
    // with a notice; otherwise the bar stays on a display that shows it.
    void watchDisplays();
    void recordedDisplayWentAway();
    void displaysChanged();
    void keepBarOnADisplay();
    void cancelBeforeStart();
    void finishRecording(const std::optional<QString>& path, const std::optional<RecordingError>& error);
    void stopRecordingUI();
    void installRecordingCancelMonitors();
    void removeRecordingCancelMonitors();
    void handleEscape();
    // Our floating windows stay out of the recorded area until the recording ends.
    void keepOwnWindowsOutOfArea();
    void releaseArea();
    bool microphonePermissionGranted() const;
    void showToast(const QString& text, double durationS);

    RecordingSessionServices services_;
    std::unique_ptr<RecordingSaver> saver_;
    std::unique_ptr<RecordingEngine> engine_;
    QPointer<RecordingHUDPanel> hudPanel_;
    QPointer<RecordingBorderPanel> borderPanel_;
    QPointer<RecordingTrayMenu> trayMenu_;
    QPointer<QTimer> startTimer_;
    QRectF recordingScreenRect_;
    // The same rectangle in Qt's global coordinates, which a change of the
    // primary display leaves alone.
    QRectF recordingArea_;
    QPointer<QScreen> recordingScreen_;
    QPointer<RecordingDisplayWatch> displayWatch_;
    // Escape on the border, the bar or in another program.
    SessionEscapeMonitors* recordingCancelMonitors_;
    bool recordingCancelRequested_ = false;
    std::function<void()> releaseArea_;
};
