#include "Platform/Fakes/FakeAudioDevices.h"
#include "Platform/UserDefaults.h"
#include "Settings/RecordingPane.h"
#include "Settings/SettingsSwitch.h"
#include "Utilities/Defaults.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

const QString kDeviceKey = QStringLiteral("recordingMicrophoneDeviceUID");

class RecordingPaneTest : public ::testing::Test {
protected:
    TestSupport::ScopedDefaults defaults_;
    std::shared_ptr<FakeAudioDevices> devices_ = std::make_shared<FakeAudioDevices>();
    int soundSettings_ = 0;
    std::function<bool()> openSoundSettings_ = [this] {
        ++soundSettings_;
        return true;
    };
};

} // namespace

TEST_F(RecordingPaneTest, TheDevicePopupListsInputsAndKeepsAStoredDeviceThatIsGone)
{
    defaults_.db().setString(kDeviceKey, QStringLiteral("unplugged"));
    RecordingPane pane(devices_, openSoundSettings_);
    EXPECT_EQ(pane.microphoneDevicePopup()->count(), 1);
    EXPECT_EQ(pane.microphoneDevicePopup()->currentIndex(), 0);

    devices_->setDevices({ { 7, QStringLiteral("usb"), QStringLiteral("USB Mic") },
        { 3, QStringLiteral("builtin"), QStringLiteral("Built-in") } });
    pane.refreshMicrophoneDevicePopup();
    QComboBox* popup = pane.microphoneDevicePopup();
    ASSERT_EQ(popup->count(), 3);
    EXPECT_EQ(popup->itemText(1), QStringLiteral("Built-in")) << "sorted by name";
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(defaults_.db().stringForKey(kDeviceKey), QStringLiteral("unplugged"));

    popup->setCurrentIndex(2);
    Q_EMIT popup->activated(2);
    EXPECT_EQ(defaults_.db().stringForKey(kDeviceKey), QStringLiteral("usb"));
    popup->setCurrentIndex(0);
    Q_EMIT popup->activated(0);
    EXPECT_FALSE(defaults_.db().contains(kDeviceKey)) << "the default item removes the choice";
}

TEST_F(RecordingPaneTest, TheMicrophoneStaysOffWithoutAnInputAndTheDeviceRowFollowsIt)
{
    QWidget window;
    auto* pane = new RecordingPane(devices_, openSoundSettings_, &window);
    window.show();
    EXPECT_FALSE(pane->microphoneDevicePopup()->isEnabled());
    pane->microphoneRow().toggle->click();
    EXPECT_FALSE(pane->microphoneRow().toggle->isChecked());
    EXPECT_FALSE(Defaults::recordingMicrophoneEnabled());
    ASSERT_NE(pane->microphoneAlert(), nullptr);
    pane->microphoneAlert()->buttons().first()->click();
    EXPECT_EQ(soundSettings_, 1);

    devices_->setDevices({ { 1, QStringLiteral("mic"), QStringLiteral("Mic") } });
    pane->microphoneRow().toggle->click();
    EXPECT_TRUE(Defaults::recordingMicrophoneEnabled());
    EXPECT_TRUE(pane->microphoneDevicePopup()->isEnabled());
    pane->microphoneRow().toggle->click();
    EXPECT_FALSE(pane->microphoneDevicePopup()->isEnabled());
}

TEST_F(RecordingPaneTest, AnUnknownSavePreferenceSelectsAskEachTime)
{
    defaults_.db().setString(QStringLiteral("recordingSavePreference"), QStringLiteral("webm"));
    RecordingPane pane(devices_, openSoundSettings_);
    EXPECT_EQ(pane.saveFormatPopup()->currentData().toString(), QStringLiteral("manual"));
    pane.saveFormatPopup()->setCurrentIndex(2);
    Q_EMIT pane.saveFormatPopup()->activated(2);
    EXPECT_EQ(defaults_.db().stringForKey(QStringLiteral("recordingSavePreference")), QStringLiteral("mp4"));
}
