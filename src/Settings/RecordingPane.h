#pragma once

#include "Settings/SettingsPane.h"

#include <QPointer>

#include <memory>

class AudioDevices;
class QComboBox;
class QLabel;
class QMessageBox;

// How finished recordings are saved, and which sound they carry.
class RecordingPane final : public SettingsPane {
public:
    RecordingPane(
        std::shared_ptr<AudioDevices> audioDevices, std::function<bool()> openSoundSettings, QWidget* parent = nullptr);

    // Lists the sound inputs afresh and selects the stored one.
    void refreshMicrophoneDevicePopup();
    void refreshRecordingSaveFormatPopup();
    void updateMicrophoneControlsEnabled();
    void refreshLocalization() override;

    QComboBox* saveFormatPopup() const { return saveFormat_; }
    QComboBox* microphoneDevicePopup() const { return device_; }
    const ToggleRow& systemAudioRow() const { return systemAudio_; }
    const ToggleRow& microphoneRow() const { return microphone_; }
    QMessageBox* microphoneAlert() const { return alert_; }

private:
    void microphoneToggled(bool on);
    void presentMicrophoneDeniedAlert();

    std::shared_ptr<AudioDevices> audioDevices_;
    std::function<bool()> openSoundSettings_;
    QComboBox* saveFormat_ = nullptr;
    ToggleRow systemAudio_;
    ToggleRow microphone_;
    QLabel* deviceTitle_ = nullptr;
    QComboBox* device_ = nullptr;
    QPointer<QMessageBox> alert_;
};
