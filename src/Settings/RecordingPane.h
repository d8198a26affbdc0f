#pragma once

#include "Platform/AudioInputDevice.h"
#include "Settings/SettingsPane.h"

#include <QPointer>

#include <memory>
#include <vector>

class AudioDevices;
class QComboBox;
class QLabel;
class QMessageBox;
class SerialQueue;

// How finished recordings are saved, and which sound they carry.
class RecordingPane final : public SettingsPane {
public:
    // The devices are listed on the pane's own queue: a sound server that does
    // not answer must not hold the window.
    RecordingPane(
        std::shared_ptr<AudioDevices> audioDevices, std::function<bool()> openSoundSettings, QWidget* parent = nullptr);
    // Waits for a listing under way; its answer is dropped.
    ~RecordingPane() override;

    // Lists the sound inputs afresh, off the main thread. Meanwhile the popup
    // shows the stored choice; the answer fills it only while no later
    // refresh has been asked for.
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
    void startListing();
    void finishListing(quint64 generation, std::vector<AudioInputDevice> devices);
    // The last listed devices, with the stored choice selected.
    void fillDevicePopup();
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
    std::unique_ptr<SerialQueue> deviceQueue_;
    std::vector<AudioInputDevice> devices_;
    bool listed_ = false;
    // Moves on with every refresh: an answer of an older one is stale.
    quint64 listGeneration_ = 0;
    bool listing_ = false;
    bool listAgain_ = false;
    // The microphone was switched on and waits for the list to show an input.
    bool confirmingMicrophone_ = false;
};
