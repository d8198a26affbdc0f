/*
 * Builds the recording settings card, writes the user's choices straight to the defaults, and
 * lists microphones on a serial queue so that a slow sound server does not stall the controls. A
 * refresh raises a generation number, redraws the popup from what is known, and starts a listing
 * or marks one to follow the one under way. The answer returns through a delivery tied to the
 * pane, and only the newest generation replaces the device list. Switching the microphone on takes
 * the same path and is undone if that list is empty.
 */
#include "Settings/RecordingPane.h"

#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"
#include "Platform/UserDefaults.h"
#include "Recording/Engine/AudioInputDevices.h"
#include "Settings/SettingsStyle.h"
#include "Settings/SettingsSwitch.h"
#include "Utilities/Defaults.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kMicrophoneDeviceUID = QStringLiteral("recordingMicrophoneDeviceUID");

} // namespace

RecordingPane::RecordingPane(
    std::shared_ptr<AudioDevices> audioDevices, std::function<bool()> openSoundSettings, QWidget* parent)
    : SettingsPane(parent)
    , audioDevices_(std::move(audioDevices))
    , openSoundSettings_(std::move(openSoundSettings))
    , deviceQueue_(std::make_unique<SerialQueue>(QStringLiteral("vistel.audio-devices")))
{
    QVBoxLayout* card = addCard({ 14, 14, 14, 14 }, 12);
    saveFormat_ = makePopup(150);
    card->addLayout(makeRow(rowTitle("recordingSaveFormatSettingLabel"), saveFormat_));
    addDivider(card);
    systemAudio_ = makeToggleRow(
        "recordingSystemAudioLabel", "recordingSystemAudioHint", Defaults::recordingSystemAudioEnabled());
    card->addWidget(systemAudio_.row);
    addDivider(card);
    microphone_
        = makeToggleRow("recordingMicrophoneLabel", "recordingMicrophoneHint", Defaults::recordingMicrophoneEnabled());
    card->addWidget(microphone_.row);
    addDivider(card);
    deviceTitle_ = rowTitle("recordingMicrophoneDeviceLabel");
    device_ = makePopup(150);
    card->addLayout(makeRow(deviceTitle_, device_));
    refreshMicrophoneDevicePopup();
    refreshRecordingSaveFormatPopup();
    updateMicrophoneControlsEnabled();

    // The popups listen to `activated`, which fires for the user's choice only, so clearing and
    // refilling them in code never overwrites a stored setting.
    connect(saveFormat_, &QComboBox::activated, this, [this] {
        if (const auto preference = fromRawValue<RecordingSavePreference>(saveFormat_->currentData().toString())) {
            Defaults::setRecordingSavePreference(*preference);
        }
    });
    connect(systemAudio_.toggle, &QAbstractButton::toggled, this,
        [](bool on) { Defaults::setRecordingSystemAudioEnabled(on); });
    connect(microphone_.toggle, &QAbstractButton::toggled, this, [this](bool on) { microphoneToggled(on); });
    connect(device_, &QComboBox::activated, this, [this] {
        // The default entry carries no data, so an invalid QVariant means "no device chosen" and
        // the key is removed instead of storing an empty uid.
        const QVariant uid = device_->currentData();
        if (uid.isValid()) {
            UserDefaults::standard().setString(kMicrophoneDeviceUID, uid.toString());
        } else {
            UserDefaults::standard().remove(kMicrophoneDeviceUID);
        }
    });
}

void RecordingPane::refreshRecordingSaveFormatPopup()
{
    saveFormat_->clear();
    saveFormat_->addItem(localized("recordingFormatManual"), rawValue(RecordingSavePreference::manual));
    saveFormat_->addItem(localized("recordingFormatGIF"), rawValue(RecordingSavePreference::gif));
    saveFormat_->addItem(localized("recordingFormatMP4"), rawValue(RecordingSavePreference::mp4));
    saveFormat_->setCurrentIndex(saveFormat_->findData(rawValue(Defaults::recordingSavePreference())));
}

// Defined here because the header only forward-declares SerialQueue, and the unique_ptr needs the
// full type to delete it.
RecordingPane::~RecordingPane() = default;

void RecordingPane::refreshMicrophoneDevicePopup()
{
    // Raised before anything else, so that an answer still under way is already stale.
    const quint64 generation = ++listGeneration_;
    fillDevicePopup();
    if (!audioDevices_) {
        // With no audio service the answer is an empty list at once, so switching the microphone
        // on is still turned down.
        finishListing(generation, {});
    } else if (listing_) {
        // A flag, not a count: if refreshes 2 and 3 come while listing 1 runs, answer 1 is dropped
        // and a single listing follows with generation 3.
        listAgain_ = true;
    } else {
        startListing();
    }
}

// One listing at a time: refreshes while one hangs queue nothing behind it.
void RecordingPane::startListing()
{
    listing_ = true;
    listAgain_ = false;
    const MainThread::Delivery delivery(this);
    // The worker uses only its copies of the generation and the device source, and touches no
    // member of the pane; `this` is used again only in the delivery.
    deviceQueue_->async([this, delivery, generation = listGeneration_, devices = audioDevices_] {
        std::vector<AudioInputDevice> listed = AudioInputDevices::available(*devices);
        // Runs only while the pane still exists.
        delivery.post([this, generation, listed = std::move(listed)]() mutable {
            // Cleared first, since finishListing starts the follow-up only when no listing is
            // running.
            listing_ = false;
            finishListing(generation, std::move(listed));
        });
    });
}

void RecordingPane::finishListing(quint64 generation, std::vector<AudioInputDevice> devices)
{
    if (generation == listGeneration_) {
        devices_ = std::move(devices);
        listed_ = true;
        fillDevicePopup();
        if (confirmingMicrophone_) {
            confirmingMicrophone_ = false;
            // Sound input counts as granted while the audio system lists one.
            if (devices_.empty() && Defaults::recordingMicrophoneEnabled()) {
                {
                    // Without the blocker, setChecked would call microphoneToggled again; the
                    // setting and the controls are updated by hand below instead.
                    const QSignalBlocker blocker(microphone_.toggle);
                    microphone_.toggle->setChecked(false);
                }
                Defaults::setRecordingMicrophoneEnabled(false);
                updateMicrophoneControlsEnabled();
                presentMicrophoneDeniedAlert();
            }
        }
    }
    // Outside the generation check on purpose: the refresh that asked for another listing also
    // made this answer stale.
    if (!listing_ && listAgain_) {
        startListing();
    }
}

void RecordingPane::fillDevicePopup()
{
    const std::optional<QString> stored = UserDefaults::standard().stringForKey(kMicrophoneDeviceUID);
    device_->clear();
    device_->addItem(localized("recordingMicrophoneDeviceDefault"));
    for (const AudioInputDevice& device : devices_) {
        device_->addItem(device.name, device.uid);
    }
    // Until the first list comes the stored choice stands for itself.
    if (stored && !listed_) {
        device_->addItem(*stored, *stored);
    }
    // A device that is gone shows the default; its stored name stays.
    const int index = stored ? device_->findData(*stored) : -1;
    // Entry 0 is the default. With devices A and B listed, a stored B selects index 2, while a
    // stored C that is not listed gives -1 and falls back to 0.
    device_->setCurrentIndex(index >= 0 ? index : 0);
}

void RecordingPane::updateMicrophoneControlsEnabled()
{
    const bool enabled = Defaults::recordingMicrophoneEnabled();
    device_->setEnabled(enabled);
    SettingsStyle::setTextColor(deviceTitle_, SettingsStyle::white(enabled ? 0.94 : 0.4));
}

void RecordingPane::microphoneToggled(bool on)
{
    Defaults::setRecordingMicrophoneEnabled(on);
    updateMicrophoneControlsEnabled();
    // Set before the refresh, because without an audio service the answer arrives inside that
    // call. Switching off clears it, so a late empty list raises no alert.
    confirmingMicrophone_ = on;
    if (on) {
        refreshMicrophoneDevicePopup();
    }
}

void RecordingPane::presentMicrophoneDeniedAlert()
{
    // alert_ is a QPointer and turns null once the closed dialog is deleted, so one alert at most
    // is open. With the window hidden the microphone is still switched off, just without a
    // message.
    if (!window() || !window()->isVisible() || alert_) {
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, localized("recordingMicrophoneDeniedTitle"),
        localized("recordingMicrophoneDeniedTitle"), QMessageBox::NoButton, window());
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(localized("recordingMicrophoneDeniedMessage"));
    QPushButton* open = alert->addButton(localized("recordingMicrophoneOpenSettings"), QMessageBox::AcceptRole);
    alert->addButton(localized("shortcutCancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(open);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    SettingsStyle::applyTo(alert);
    connect(alert, &QMessageBox::finished, this, [this, alert, open] {
        if (alert->clickedButton() == open && openSoundSettings_) {
            openSoundSettings_();
        }
    });
    alert_ = alert;
    // Returns at once; the user's answer comes through `finished`.
    alert->open();
}

void RecordingPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    for (const ToggleRow* row : { &systemAudio_, &microphone_ }) {
        // Blocked so that showing the stored value neither writes it back nor starts a microphone
        // check.
        const QSignalBlocker blocker(row->toggle);
        row->toggle->setChecked(
            row == &systemAudio_ ? Defaults::recordingSystemAudioEnabled() : Defaults::recordingMicrophoneEnabled());
    }
    // Only the wording may have changed, so the known devices are shown again without a new
    // listing.
    fillDevicePopup();
    refreshRecordingSaveFormatPopup();
    updateMicrophoneControlsEnabled();
}
