#include "App/AppDelegateFixture.h"

#include "UI/CountdownWindow.h"

namespace {

using Kind = FakeCaptureSessionFactory::Made::Kind;
using PostCaptureAction = CaptureSession::PostCaptureAction;

constexpr quint32 kCtrl = GlobalInputMonitor::command;

class TriggerRoutingTest : public AppDelegateFixture {
protected:
    void doubleTap()
    {
        input_.changeModifiers(kCtrl);
        input_.changeModifiers(0);
        input_.changeModifiers(kCtrl);
        input_.changeModifiers(0);
    }
};

} // namespace

TEST_F(TriggerRoutingTest, OneSessionAtATimeAndTheSlotIsFreedWhenItEnds)
{
    AppDelegate& app = launched();
    app.handleTrigger(false, std::nullopt);
    app.handleTrigger(false, std::nullopt);
    app.handleActionTrigger(PostCaptureAction::quickPin);
    ASSERT_EQ(sessions_.made.size(), 1U);
    EXPECT_EQ(sessions_.made[0].action, PostCaptureAction::edit);
    EXPECT_EQ(sessions_.made[0].log->activations, 1);

    sessions_.last().cancel();
    EXPECT_EQ(app.overlayController(), nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sessions_.made[0].log->ended; }));
    EXPECT_TRUE(history_.empty());
    EXPECT_EQ(pasteboard_.writeCount(), 0);
    EXPECT_TRUE(toasts_.empty());

    app.handleActionTrigger(PostCaptureAction::quickPin);
    ASSERT_EQ(sessions_.made.size(), 2U);
    EXPECT_EQ(sessions_.made[1].action, PostCaptureAction::quickPin);
}

TEST_F(TriggerRoutingTest, TheDoubleTapCapturesThenConfirmsUnlessACopyShortcutIsStored)
{
    AppDelegate& app = launched();
    doubleTap();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return app.overlayController() != nullptr; }));
    doubleTap();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sessions_.made[0].log->confirms == 1; }));

    storeHotkey("clipboard", 8, 0x1100);
    app.applyHotkeyState();
    doubleTap();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(sessions_.made[0].log->confirms, 1);
    EXPECT_EQ(sessions_.made.size(), 1U);
}

TEST_F(TriggerRoutingTest, ACountdownBlocksOtherTriggersButNotTheScreenshot)
{
    AppDelegate& app = launched();
    app.handleCountdownTrigger();
    EXPECT_TRUE(app.isCountdownActive());
    app.handleActionTrigger(PostCaptureAction::textRecognition);
    app.handleCountdownTrigger();
    EXPECT_TRUE(sessions_.made.empty());

    app.handleTrigger(true, std::nullopt);
    ASSERT_EQ(sessions_.made.size(), 1U);
    // The countdown ends and finds the session: no second one.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !app.isCountdownActive(); }));
    EXPECT_EQ(sessions_.made.size(), 1U);
}

TEST_F(TriggerRoutingTest, ACountdownThatRunsOutStartsACapture)
{
    AppDelegate& app = launched();
    app.handleCountdownTrigger();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sessions_.made.empty(); }));
    EXPECT_FALSE(app.isCountdownActive());
    EXPECT_EQ(sessions_.made[0].action, PostCaptureAction::edit);
}

TEST_F(TriggerRoutingTest, TheClipboardPinKeyPinsFromASessionOrTheClipboard)
{
    AppDelegate& app = launched();
    app.handleClipboardImagePinTrigger();
    EXPECT_EQ(clipboardPins_, 1);
    app.handleTrigger(true, std::nullopt);
    app.handleClipboardImagePinTrigger();
    EXPECT_EQ(sessions_.made[0].log->pins, 1);
    EXPECT_EQ(clipboardPins_, 1);
}

TEST_F(TriggerRoutingTest, APinnedImageEditClosesThePinOnlyOnceTheEditorIsOpen)
{
    AppDelegate& app = launched();
    int pinClosed = 0;
    const auto closePin = [&] { ++pinClosed; };

    sessions_.refusePresent = true;
    EXPECT_FALSE(app.handlePinnedImageEditRequest(image(), closePin));
    EXPECT_EQ(pinClosed, 0);

    sessions_.refusePresent = false;
    EXPECT_TRUE(app.handlePinnedImageEditRequest(image(), closePin));
    EXPECT_EQ(pinClosed, 1);
    EXPECT_EQ(sessions_.made.back().source, CaptureSession::PresetSource::pin);

    // Busy: the pin stays and the user is told.
    EXPECT_FALSE(app.handlePinnedImageEditRequest(image(), closePin));
    EXPECT_EQ(pinClosed, 1);
    EXPECT_TRUE(hasToast("pinnedImageEditBusy", 1.5));
}

TEST_F(TriggerRoutingTest, ADisplayChangeCancelsASelectionButNotAnEditorAndRenewsTheCaptureCaches)
{
    // Before the launch gate passed nothing is warm, so nothing is renewed.
    gatePasses_ = false;
    AppDelegate& app = launched();
    app.applicationDidChangeScreenParameters();
    EXPECT_EQ(captureWarmups_, 0);
    EXPECT_EQ(captureRenewals_, 0);
    app.launchFromStartupDialog();
    EXPECT_EQ(captureWarmups_, 1);

    app.handleTrigger(false, std::nullopt);
    app.applicationDidChangeScreenParameters();
    EXPECT_EQ(app.overlayController(), nullptr);
    EXPECT_EQ(captureRenewals_, 1);

    app.handleTrigger(false, std::nullopt);
    sessions_.last().openEditor();
    app.applicationDidChangeScreenParameters();
    EXPECT_NE(app.overlayController(), nullptr);
    EXPECT_EQ(sessions_.made.back().log->screenChanges, 1);
    EXPECT_EQ(captureRenewals_, 2);
    EXPECT_EQ(captureWarmups_, 1);
}

TEST_F(TriggerRoutingTest, TheGateShowsTheStartupDialogAndLaunchInitialisesOnce)
{
    gatePasses_ = false;
    AppDelegate& app = launched();
    EXPECT_FALSE(app.isInitialized());
    EXPECT_EQ(startupDialogs_, 1);
    EXPECT_EQ(app.keyMonitor(), nullptr);

    app.applicationShouldHandleReopen();
    EXPECT_EQ(startupDialogs_, 2);

    app.launchFromStartupDialog();
    EXPECT_TRUE(app.isInitialized());
    EXPECT_NE(app.keyMonitor(), nullptr);
    KeyMonitor* monitor = app.keyMonitor();
    app.initializeApp();
    EXPECT_EQ(app.keyMonitor(), monitor);
}

TEST_F(TriggerRoutingTest, TwoReopensOpenTheSettingsOnceUnlessACaptureStartsMeanwhile)
{
    AppDelegate& app = launched();
    app.applicationShouldHandleReopen();
    app.applicationShouldHandleReopen();
    EXPECT_EQ(settingsShown_, 0);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return settingsShown_ == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(settingsShown_, 1);

    app.applicationShouldHandleReopen();
    app.handleTrigger(false, std::nullopt);
    // Longer than the delay: the session keeps the settings away.
    EXPECT_FALSE(TestSupport::waitUntil([&] { return settingsShown_ == 2; }, 900));
}
