/*
 * Checks the microphone and save-format controls of the recording settings against a fake list of
 * audio devices and a scoped store of defaults. The fixture tests build a pane directly, change
 * the fake or the store, drive the widgets, and then read back both the widget state and the
 * stored value. Device lists may arrive after the call that asks for them, so the tests poll with
 * waitUntil before they look at the popup. The last test goes through the whole settings window
 * and holds the device answer back to show that the event loop keeps running.
 */
#include "Platform/Fakes/FakeAudioDevices.h"
#include "Platform/UserDefaults.h"
#include "Settings/RecordingPane.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindowController.h"
#include "Utilities/Defaults.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"

#include <QComboBox>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The store keeps a device's text identifier, not its number or name: choosing { 7, "usb", "USB
// Mic" } stores "usb".
const QString kDeviceKey = QStringLiteral("recordingMicrophoneDeviceUID");

class RecordingPaneTest : public ::testing::Test {
protected:
    TestSupport::ScopedDefaults defaults_;
    std::shared_ptr<FakeAudioDevices> devices_ = std::make_shared<FakeAudioDevices>();
    int soundSettings_ = 0;
    // Counts the calls, so a test can tell that the alert's button got here. It captures this, so
    // a pane must not call it after the fixture is gone.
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
    QComboBox* popup = pane.microphoneDevicePopup();
    // With no inputs the popup holds one item, the default, and a stored device that is not listed
    // falls back to it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return popup->count() == 1; }));
    EXPECT_EQ(popup->currentIndex(), 0);

    devices_->setDevices({ { 7, QStringLiteral("usb"), QStringLiteral("USB Mic") },
        { 3, QStringLiteral("builtin"), QStringLiteral("Built-in") } });
    pane.refreshMicrophoneDevicePopup();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return popup->count() == 3; }));
    EXPECT_EQ(popup->itemText(1), QStringLiteral("Built-in")) << "sorted by name";
    EXPECT_EQ(popup->currentIndex(), 0);
    // The fallback is display only. Writing it back would lose the user's choice while the device
    // is unplugged.
    EXPECT_EQ(defaults_.db().stringForKey(kDeviceKey), QStringLiteral("unplugged"));

    popup->setCurrentIndex(2);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test emits
    // it by hand.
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
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane->microphoneAlert() != nullptr; }));
    EXPECT_FALSE(pane->microphoneRow().toggle->isChecked());
    EXPECT_FALSE(Defaults::recordingMicrophoneEnabled());
    pane->microphoneAlert()->buttons().first()->click();
    EXPECT_EQ(soundSettings_, 1);

    // With an input present the same click succeeds. The popup then counts 2 items, the default
    // and "Mic", and its row is enabled until the toggle goes off again.
    devices_->setDevices({ { 1, QStringLiteral("mic"), QStringLiteral("Mic") } });
    pane->microphoneRow().toggle->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane->microphoneDevicePopup()->count() == 2; }));
    EXPECT_TRUE(pane->microphoneRow().toggle->isChecked());
    EXPECT_TRUE(Defaults::recordingMicrophoneEnabled());
    EXPECT_TRUE(pane->microphoneDevicePopup()->isEnabled());
    pane->microphoneRow().toggle->click();
    EXPECT_FALSE(pane->microphoneDevicePopup()->isEnabled());
}

TEST_F(RecordingPaneTest, AnUnknownSavePreferenceSelectsAskEachTime)
{
    // "webm" matches no item, so the popup falls back to "manual" instead of showing an empty
    // selection.
    defaults_.db().setString(QStringLiteral("recordingSavePreference"), QStringLiteral("webm"));
    RecordingPane pane(devices_, openSoundSettings_);
    EXPECT_EQ(pane.saveFormatPopup()->currentData().toString(), QStringLiteral("manual"));
    pane.saveFormatPopup()->setCurrentIndex(2);
    Q_EMIT pane.saveFormatPopup()->activated(2);
    EXPECT_EQ(defaults_.db().stringForKey(QStringLiteral("recordingSavePreference")), QStringLiteral("mp4"));
}

TEST(RecordingPaneListingTest, ASilentSoundServerLeavesTheWindowResponsiveAndTheListFillsWhenItAnswers)
{
    TestSupport::ScopedDefaults defaults;
    defaults.db().setString(kDeviceKey, QStringLiteral("usb"));
    TestSupport::SettingsTestServices fakes;
    FakeAudioDevices& devices = *fakes.audioDevices;
    devices.setDevices({ { 7, QStringLiteral("usb"), QStringLiteral("USB Mic") },
        { 3, QStringLiteral("builtin"), QStringLiteral("Built-in") } });
    // A window that waits for the list waits out the hold: nobody waits on
    // it any more then, and it fails below.
    devices.hold(60s);

    SettingsWindowController controller(fakes.services());
    controller.showAsSettings();
    controller.settingsView()->selectTab(SettingsTab::recording);
    // Waiting for a pending request first makes sure that the loop turns counted below happen
    // while the server is silent.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return devices.waiting() > 0; }));

    // The event loop keeps turning while the server is silent, and the popup
    // shows the stored choice meanwhile.
    const TestSupport::EventLoopGapWatch watch;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return watch.turns() >= 10; }));
    QComboBox* popup = controller.settingsView()->recordingPane()->microphoneDevicePopup();
    EXPECT_EQ(popup->currentData().toString(), QStringLiteral("usb"));
    // A request still waiting here proves that the "usb" entry came from the store and not from
    // the device list.
    EXPECT_GT(devices.waiting(), 0) << "still silent";

    devices.answer();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return popup->count() == 3; }));
    EXPECT_EQ(popup->currentText(), QStringLiteral("USB Mic"));
    EXPECT_EQ(defaults.db().stringForKey(kDeviceKey), QStringLiteral("usb"));
}
