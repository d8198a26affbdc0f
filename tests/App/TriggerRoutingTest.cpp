/*
 * Checks what AppDelegate does with each trigger: start a capture session, pass the request to the
 * running one, or refuse it. The fixture's fakes record the outcome: sessions_.made lists the
 * sessions with their logs, toasts_ the messages, and counters the pins, dialogs and cache work.
 * The tests call the handlers directly or send modifier changes through input_, then read those
 * records, waiting where the result comes later. Conditions for the launch, such as gatePasses_ or
 * a delegate with other services, have to be set before launched() is called.
 */
#include "App/AppDelegateFixture.h"

#include "Clipboard/ClipboardTextHistoryMonitor.h"
#include "UI/CountdownWindow.h"

#include <QBuffer>

namespace {

using Kind = FakeCaptureSessionFactory::Made::Kind;
using PostCaptureAction = CaptureSession::PostCaptureAction;

constexpr quint32 kCtrl = GlobalInputMonitor::command;

class TriggerRoutingTest : public AppDelegateFixture {
protected:
    // Two presses and two releases, sent as changes of the modifier state, so the recognition of
    // the gesture is tested as well. The result comes later: callers have to wait or run the event
    // loop.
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
    // The first trigger takes the only slot; the next two add no session, and the first one keeps
    // its edit action.
    app.handleTrigger(false, std::nullopt);
    app.handleTrigger(false, std::nullopt);
    app.handleActionTrigger(PostCaptureAction::quickPin);
    ASSERT_EQ(sessions_.made.size(), 1U);
    EXPECT_EQ(sessions_.made[0].action, PostCaptureAction::edit);
    EXPECT_EQ(sessions_.made[0].log->activations, 1);

    sessions_.last().cancel();
    // The slot is free as soon as cancel() returns, while the end of the session is waited for. A
    // cancelled session leaves no history entry, no clipboard write and no toast.
    EXPECT_EQ(app.overlayController(), nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sessions_.made[0].log->ended; }));
    EXPECT_TRUE(history_.empty());
    EXPECT_EQ(pasteboard_.writeCount(), 0);
    EXPECT_TRUE(toasts_.empty());

    app.handleActionTrigger(PostCaptureAction::quickPin);
    ASSERT_EQ(sessions_.made.size(), 2U);
    EXPECT_EQ(sessions_.made[1].action, PostCaptureAction::quickPin);
}

// The same gesture has two meanings: without a session it starts one, and during a session it
// confirms it. A stored clipboard hot key takes the second meaning away.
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
    // Nothing is expected to happen, so there is no condition to wait for; two passes of the event
    // loop give a late confirm the chance to show up.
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
    // Neither another action nor a second countdown gets through while the first one counts.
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

// Without a session the key pins from the clipboard, counted in clipboardPins_. During one the
// session makes the pin, counted in its own log, and clipboardPins_ stays at 1.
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

// The return value and the callback go together: true means the editor opened and closePin ran
// once; false means the pin was left alone, so the user does not lose the image.
TEST_F(TriggerRoutingTest, APinnedImageEditClosesThePinOnlyOnceTheEditorIsOpen)
{
    AppDelegate& app = launched();
    int pinClosed = 0;
    const auto closePin = [&] { ++pinClosed; };

    // The fake now fails to present an editor, which is a different failure from the busy case
    // below.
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

TEST_F(TriggerRoutingTest, ADisplayChangeCancelsASelectionButNotAnEditorRenewsTheCaptureCachesAndPlacesThePins)
{
    // Before the launch gate passed nothing is warm, so nothing is renewed.
    gatePasses_ = false;
    AppDelegate& app = launched();
    app.applicationDidChangeScreenParameters();
    EXPECT_EQ(captureWarmups_, 0);
    EXPECT_EQ(captureRenewals_, 0);
    EXPECT_EQ(pinPlacements_, 0);
    app.launchFromStartupDialog();
    EXPECT_EQ(captureWarmups_, 1);

    app.handleTrigger(false, std::nullopt);
    app.applicationDidChangeScreenParameters();
    EXPECT_EQ(app.overlayController(), nullptr);
    EXPECT_EQ(captureRenewals_, 1);
    EXPECT_EQ(pinPlacements_, 1);

    // This session gets past the selection stage, so the screen change is reported to it instead
    // of cancelling it. The renewals go from 1 to 2, while the warm-up from the launch stays the
    // only one.
    app.handleTrigger(false, std::nullopt);
    sessions_.last().openEditor();
    app.applicationDidChangeScreenParameters();
    EXPECT_NE(app.overlayController(), nullptr);
    EXPECT_EQ(sessions_.made.back().log->screenChanges, 1);
    EXPECT_EQ(captureRenewals_, 2);
    EXPECT_EQ(pinPlacements_, 2);
    EXPECT_EQ(captureWarmups_, 1);
}

TEST_F(TriggerRoutingTest, TheGateShowsTheStartupDialogAndLaunchInitialisesOnce)
{
    gatePasses_ = false;
    AppDelegate& app = launched();
    EXPECT_FALSE(app.isInitialized());
    EXPECT_EQ(startupDialogs_, 1);
    EXPECT_EQ(app.keyMonitor(), nullptr);

    // While the gate is closed, a reopen brings the startup dialog up again.
    app.applicationShouldHandleReopen();
    EXPECT_EQ(startupDialogs_, 2);

    app.launchFromStartupDialog();
    EXPECT_TRUE(app.isInitialized());
    EXPECT_NE(app.keyMonitor(), nullptr);
    KeyMonitor* monitor = app.keyMonitor();
    // A second initialisation must change nothing: the key monitor has to be the same object as
    // before.
    app.initializeApp();
    EXPECT_EQ(app.keyMonitor(), monitor);
}

TEST_F(TriggerRoutingTest, TheClipboardMonitorRunsFromLaunchEvenBehindTheGateUntilTheEnd)
{
    QStringList texts;
    NotificationCenter center;
    // Only the text callback of the sink is filled in; the other two stay empty because the test
    // copies nothing but text.
    ClipboardTextHistoryMonitor monitor(pasteboard_,
        ClipboardHistorySink { [&](const QString& text) { texts << text; }, {}, {} },
        ClipboardHistorySettings { [] { return true; }, [] { return true; } }, center);
    AppDelegateServices s = services();
    s.clipboardTextHistoryMonitor = &monitor;
    // The services are handed over at construction, so a delegate that knows this monitor has to
    // be built before launched() runs.
    delegate_ = std::make_unique<AppDelegate>(std::move(s));
    gatePasses_ = false;
    // This text is on the clipboard before the monitor starts and must not be recorded; only the
    // later copy may reach texts.
    pasteboard_.replaceContent({ { PasteboardType::plainText, "there before launch" } });
    AppDelegate& app = launched();
    ASSERT_FALSE(app.isInitialized());
    EXPECT_TRUE(monitor.isStarted());
    pasteboard_.replaceContent({ { PasteboardType::plainText, "copied elsewhere" } });
    // Polled by hand, so the test does not depend on the monitor's timer.
    monitor.pollPasteboard();
    EXPECT_EQ(texts, QStringList { QStringLiteral("copied elsewhere") });

    app.applicationWillTerminate();
    EXPECT_FALSE(monitor.isStarted());
    EXPECT_FALSE(monitor.hasTimer());
}

// A reopen shows the settings after a delay: the two calls end in one showing, and a session
// started within the delay prevents it.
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

TEST_F(TriggerRoutingTest, AMergedImageOpensAnOrdinaryEditAndAFailureIsToldToTheMergeWindow)
{
    // The pin's setting must not leak into this edit.
    defaults_.db().setBool(QStringLiteral("pinAcrossSpaces"), true);
    AppDelegate& app = launched();
    ASSERT_TRUE(app.continueEditingMergedImage(image(50, 40)));
    ASSERT_EQ(sessions_.made.size(), 1U);
    const auto& made = sessions_.made[0];
    EXPECT_EQ(made.kind, Kind::present);
    EXPECT_EQ(made.source, CaptureSession::PresetSource::merge);
    EXPECT_EQ(made.image.pixelSize(), QSize(50, 40));
    EXPECT_FALSE(made.keepsEditorAcrossSpaces);
    EXPECT_TRUE(made.session->callbacks().onSuspend);
    // Asserted before the call on the next line, since calling an empty std::function throws.
    ASSERT_TRUE(made.session->callbacks().onRequestFocusReturn);
    made.session->callbacks().onRequestFocusReturn();
    EXPECT_EQ(focusRestores_, 1) << "the focus goes back to the window that was active";
    EXPECT_TRUE(toasts_.empty());

    // Busy (that editor is still open), nothing to show, no editor: each is
    // told, and the merge window hears false and keeps its images.
    EXPECT_FALSE(app.continueEditingMergedImage(image(50, 40)));
    EXPECT_TRUE(hasToast("imageMergeFailed", 1.5));
    // Frees the slot, so that the next refusal comes from the empty image and not from the open
    // editor. The toasts are cleared each time, so that every check finds only its own message.
    sessions_.last().cancel();
    toasts_.clear();
    EXPECT_FALSE(app.continueEditingMergedImage(PointImage()));
    EXPECT_TRUE(hasToast("imageMergeFailed", 1.5));
    toasts_.clear();
    sessions_.refusePresent = true;
    EXPECT_FALSE(app.continueEditingMergedImage(image(50, 40)));
    EXPECT_TRUE(hasToast("imageMergeFailed", 1.5));
    EXPECT_EQ(app.overlayController(), nullptr);
}

TEST_F(TriggerRoutingTest, BlockedEditAndMergeKeysDoNothingAndSayNothing)
{
    int mergeOpens = 0;
    bool mergeVisible = true;
    AppDelegateServices s = services();
    s.openImageMergeFromSelection = [&] { ++mergeOpens; };
    s.isImageMergeWindowVisible = [&] { return mergeVisible; };
    delegate_ = std::make_unique<AppDelegate>(std::move(s));
    AppDelegate& app = launched();

    // A visible merge window is not raised by the hot key.
    app.handleImageMergeShortcutTrigger();
    EXPECT_EQ(mergeOpens, 0);
    mergeVisible = false;
    app.handleImageMergeShortcutTrigger();
    EXPECT_EQ(mergeOpens, 1);

    // During a session the edit keys are ignored silently, image or not.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A real PNG goes on the clipboard, so a missing image cannot be the reason why the edit key
    // does nothing. The merge window is hidden by now as well, which leaves the session as what
    // blocks the merge key.
    image(9, 9).pixels.save(&buffer, "PNG");
    pasteboard_.replaceContent({ { PasteboardType::png, png } });
    app.handleTrigger(false, std::nullopt);
    app.handleClipboardImageEditTrigger();
    app.handleSelectedImageEditTrigger();
    app.handleImageMergeShortcutTrigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(sessions_.made.size(), 1U);
    EXPECT_EQ(mergeOpens, 1);
    EXPECT_TRUE(toasts_.empty());
}
