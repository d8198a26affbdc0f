#pragma once

#include "Platform/AudioInputDevice.h"
#include "UI/SystemTint.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AudioDeviceMenuButton;
class QLabel;
class QMenu;
class QToolButton;
class RecordingHUDContainerView;

// The floating bar of a running recording: stop, pause or resume, the red
// dot, the elapsed time, system audio, the microphone (its right-click menu
// picks the device) and a grip to move the bar. It holds no recording logic:
// clicks go to the callbacks, and the session tells it time, pause and audio
// state. It never takes the keyboard. Main thread only.
class RecordingHUDPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 216;
    static constexpr int panelHeight = 32;
    using DeviceList = std::function<std::vector<AudioInputDevice>()>;

    // availableDevices lists the inputs for the device menu, sorted for display.
    explicit RecordingHUDPanel(DeviceList availableDevices);

    std::function<void()> onStopRecording;
    std::function<void()> onPauseRecording;
    std::function<void()> onResumeRecording;
    std::function<void(bool enabled)> onToggleSystemAudio;
    std::function<void(bool enabled)> onToggleMicrophone;
    // The chosen device's UID; none for the default input.
    std::function<void(const std::optional<QString>& uid)> onSelectMicrophoneDevice;

    // "mm:ss", minutes running past 59.
    static QString timeText(int elapsedSeconds);
    void updateElapsedSeconds(int elapsedSeconds);
    void configureAudioButtons(bool systemAudio, bool microphone);
    void setPaused(bool paused);

    bool isPaused() const { return isPaused_; }
    bool systemAudioEnabled() const { return systemAudioEnabled_; }
    bool microphoneEnabled() const { return microphoneEnabled_; }
    bool userHasDragged() const { return userHasDragged_; }
    void markDragged() { userHasDragged_ = true; }

    // The area the bar must stay out of (global screen coordinates, y-up):
    // the recorded rectangle. A drag stops at its edge.
    std::optional<QRectF> keptClearArea;
    // Moves the bar by the user's drag towards this top-left corner (Qt's
    // global coordinates), as far as the kept-clear area lets it.
    void dragTo(QPointF globalTopLeft);

    // The lower-left corner in global screen coordinates (y-up).
    void placeAt(QPointF screenOrigin);
    QPointF screenOrigin() const;

    // Built afresh for every right click of the microphone button.
    QMenu* makeMicrophoneDeviceMenu();

    // The controls, for the session's tests and screenshots.
    QToolButton* stopButton() const { return stopButton_; }
    QToolButton* pauseButton() const { return pauseButton_; }
    QToolButton* systemAudioButton() const { return systemAudioButton_; }
    AudioDeviceMenuButton* microphoneButton() const { return microphoneButton_; }
    QLabel* timeLabel() const { return timeLabel_; }
    QLabel* recordDot() const { return recordDot_; }
    QLabel* dragHandle() const { return dragHandle_; }
    // The symbol each button shows now.
    QString symbolName(const QToolButton* button) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupControls();
    void layoutControls();
    void applyAppearance();
    void styleAudioButton(QToolButton* button, bool enabled);
    void setSymbol(QToolButton* button, const QString& symbol, SystemTint::Tint tint, double alpha);

    DeviceList availableDevices_;
    RecordingHUDContainerView* containerView_;
    QToolButton* stopButton_;
    QToolButton* pauseButton_;
    QLabel* recordDot_;
    QLabel* timeLabel_;
    QToolButton* systemAudioButton_;
    AudioDeviceMenuButton* microphoneButton_;
    QLabel* dragHandle_;
    bool isPaused_ = false;
    bool userHasDragged_ = false;
    bool systemAudioEnabled_ = false;
    bool microphoneEnabled_ = false;
};
