/*
 * Drives a live overlay session with synthetic key presses and checks what each key does in a
 * given state: bare overlay, loupe shown, editor open, colour sampler running. A test starts the
 * session through the fixture, feeds it snapshots where the case needs them, sends keys, and reads
 * the outcome from the session, from Defaults or from the fixture's fakes and logs. Settings the
 * session should find are written before start(). The loupe cases depend on the snapshots, because
 * the loupe appears only after each display has delivered its image or failed.
 */
#include "OverlaySessionFixture.h"

#include "Capture/Overlay/CursorChipWindow.h"
#include "Capture/Overlay/MagnifierLensPanelWindow.h"
#include "Clipboard/ClipboardManager.h"
#include "Utilities/Defaults.h"

#include <QTest>

namespace OverlaySessionTest {
namespace {

using Keys = OverlaySessionFixture;
using Format = MagnifierLensPanelWindow::Format;

TEST_F(Keys, FTogglesTheLoupesFormatOncePerPress)
{
    start(Action::edit);
    deliverSnapshots();
    ASSERT_TRUE(session->isMagnifierLensPanelPresented());
    EXPECT_EQ(session->currentMagnifierLensPanelFormat(), Format::hex);
    sendKey(Qt::Key_F);
    EXPECT_EQ(session->currentMagnifierLensPanelFormat(), Format::rgb);
    // Held down: the repeats are swallowed without flickering.
    sendKey(Qt::Key_F, Qt::NoModifier, true);
    sendKey(Qt::Key_F, Qt::NoModifier, true);
    EXPECT_EQ(session->currentMagnifierLensPanelFormat(), Format::rgb);
    EXPECT_EQ(session->magnifierLensPanel()->lensView()->format, Format::rgb);
    // With Shift held the key is not the toggle, so the format stays rgb; the plain F that follows
    // goes back to hex.
    sendKey(Qt::Key_F, Qt::ShiftModifier);
    EXPECT_EQ(session->currentMagnifierLensPanelFormat(), Format::rgb);
    sendKey(Qt::Key_F);
    EXPECT_EQ(session->currentMagnifierLensPanelFormat(), Format::hex);
}

TEST_F(Keys, CCopiesThePixelUnderThePointerAsHexOrMarkedRgbText)
{
    // Emptied first, so that the value read back below can only come from this copy.
    Defaults::setLastPickedColorHex(std::nullopt);
    start(Action::edit);
    deliverSnapshots(QColor(255, 0, 0));
    // C needs a sampled pixel, and the sample depends on the pointer being over a display whose
    // snapshot has arrived.
    pointAt(1, { 300, 300 });
    ASSERT_TRUE(session->magnifierLensPanel()->lensView()->currentSample);

    sendKey(Qt::Key_C);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("#FF0000"));
    EXPECT_EQ(historyColors, (std::vector<QString> { QStringLiteral("#FF0000") }));
    EXPECT_EQ(Defaults::lastPickedColorHex(), QStringLiteral("#FF0000"));

    sendKey(Qt::Key_F);
    // The fixture never matches OverlayShortcut::copy, so Ctrl+C ends in the same colour copy as
    // plain C. The F before it changed the format, hence rgb text for the same red pixel.
    sendKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("rgb(255, 0, 0)"));
    EXPECT_EQ(pasteboard.data(skipClipboardHistoryPasteboardType), QByteArray("1"));
    EXPECT_FALSE(session->isCaptureSessionEnded()) << "the session goes on after a copy";
}

TEST_F(Keys, WithTheHistoryOffAColourCopyRecordsNothing)
{
    Defaults::setHistoryCacheEnabled(false);
    start(Action::quickPin);
    deliverSnapshots(QColor(0, 0, 255));
    pointAt(1, { 300, 300 });
    sendKey(Qt::Key_C);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("#0000FF"));
    // The setting holds back the history entry only; the pasteboard still received the text.
    EXPECT_TRUE(historyColors.empty());
}

TEST_F(Keys, CWithTheLoupeShownButNoSnapshotUnderThePointerFallsThrough)
{
    Defaults::setLastPickedColorHex(std::nullopt);
    start(Action::edit);
    // The loupe comes once every display is frozen or given up: display 2
    // never gets its snapshot.
    snapshots.sendImage(1, Qt::red);
    // deliverSnapshots() cannot be used here, as it sends both images and waits until two are
    // applied.
    snapshots.sendFailure(2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session->isMagnifierLensPanelPresented(); }));
    pointAt(2, { 300, 300 });
    ASSERT_FALSE(session->magnifierLensPanel()->lensView()->currentSample);

    sendKey(Qt::Key_C);
    sendKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(pasteboard.string());
    EXPECT_TRUE(historyColors.empty());
    EXPECT_FALSE(Defaults::lastPickedColorHex());
    EXPECT_FALSE(session->isCaptureSessionEnded());

    // Over the frozen display the same key copies.
    pointAt(1, { 300, 300 });
    sendKey(Qt::Key_C);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("#FF0000"));
}

TEST_F(Keys, RWalksTheAspectRatiosAndBackToFree)
{
    start(Action::record);
    // The walk is ordered by the left number and then by the right one, not by the value of the
    // ratio: 9:16 (0.5625) comes after 4:3 (about 1.33).
    const QString expected[] = { "1:1", "2.35:1", "3:1", "3:2", "4:3", "9:16", "16:9" };
    for (const QString& label : expected) {
        sendKey(Qt::Key_R);
        // Fatal on failure, because the next line dereferences the stored optional.
        ASSERT_TRUE(Defaults::hasSelectionAspectRatio());
        EXPECT_EQ(OverlayWindowController::aspectRatioLabel(*Defaults::selectionAspectRatio()), label);
        EXPECT_EQ(session->chipWindow()->text(), QStringLiteral("Drag to record · R: aspect ratio %1").arg(label));
        for (SelectionView* view : session->activeSelectionViews()) {
            EXPECT_EQ(view->aspectRatio(), Defaults::selectionAspectRatio());
        }
    }
    // The eighth press steps past the last of the seven ratios.
    sendKey(Qt::Key_R);
    EXPECT_FALSE(Defaults::hasSelectionAspectRatio()) << "free again: the key is removed";
    EXPECT_EQ(session->chipWindow()->text(), QStringLiteral("Drag to record · R: aspect ratio free"));
    sendKey(Qt::Key_R, Qt::ShiftModifier);
    EXPECT_FALSE(Defaults::hasSelectionAspectRatio());
    EXPECT_FALSE(session->isCaptureSessionEnded());
}

TEST_F(Keys, StoredRatiosOffTheListRestartTheWalk)
{
    // 0.5 matches no listed ratio, so the walk begins at its first entry. 1.0000000001 is close
    // enough to count as 1:1, so the next press goes on to 2.35:1; comparing the doubles exactly
    // would restart at 1:1.
    const std::pair<double, QString> cases[]
        = { { 0.5, QStringLiteral("1:1") }, { 1.0000000001, QStringLiteral("2.35:1") } };
    for (const auto& [stored, next] : cases) {
        Defaults::setSelectionAspectRatio(stored);
        start(Action::edit);
        sendKey(Qt::Key_R);
        EXPECT_EQ(OverlayWindowController::aspectRatioLabel(*Defaults::selectionAspectRatio()), next);
        // Ends this session before the next round. start() builds the new controller before its
        // assignment drops the old one, so without this two sessions would exist at once.
        session.reset();
    }
    // A ratio off the list has no pair of its own and is labelled as its value to one.
    EXPECT_EQ(OverlayWindowController::aspectRatioLabel(1.85), QStringLiteral("1.85:1"));
}

TEST_F(Keys, WithAnEditorOpenTheTableGivesItsKeysToTheEditor)
{
    start(Action::edit);
    deliverSnapshots();
    // Finishing a selection in an edit session is what opens the editor; the factory then
    // publishes it in the log as current.
    drag(viewOn(1), { 10, 10 }, { 200, 200 });
    auto* editor = editors->current;
    ASSERT_NE(editor, nullptr);

    // R is no ratio key any more.
    sendKey(Qt::Key_R);
    EXPECT_FALSE(Defaults::hasSelectionAspectRatio());

    editor->hasSelectedAnnotation = true;
    sendKey(Qt::Key_Backspace);
    sendKey(Qt::Key_Backspace);
    editor->cropping = true;
    sendKey(Qt::Key_Return, Qt::ControlModifier);
    sendKey(Qt::Key_Return);
    sendKey(Qt::Key_Z, Qt::ControlModifier);
    sendKey(Qt::Key_S, Qt::ControlModifier);
    // The log shows what was dropped as well as what arrived: two Backspaces left one delete, two
    // Returns left one confirmCrop, and the R sent earlier left nothing.
    EXPECT_EQ(editors->calls,
        (std::vector<std::string> { "show", "deleteSelectedAnnotation", "confirmCrop", "undo", "save" }));

    // A text being typed keeps Escape for itself, locally and globally.
    editor->activeTextField = true;
    sendKey(Qt::Key_Escape);
    // The same key through the global input monitor, a separate route from the view's key event
    // that has to respect the text field too.
    input.pressEscape();
    EXPECT_TRUE(completions.empty());
    editor->activeTextField = false;

    // The window-capture wait takes every key; Escape ends only the wait.
    editor->windowCaptureWait = true;
    sendKey(Qt::Key_Escape);
    EXPECT_FALSE(editor->windowCaptureWait);
    EXPECT_TRUE(completions.empty());
    // With the wait over the editor accepts commands again, so the pin reaches it.
    EXPECT_TRUE(session->pinFromKeyboard());
    EXPECT_EQ(editors->calls.back(), "pin");
}

TEST_F(Keys, EscapeAndRightClicksBelongToTheColourSamplerWhileItRuns)
{
    start(Action::edit);
    deliverSnapshots();
    // The session asks for this flag through a service that reads the member at each call, so it
    // can be flipped in the middle of a test.
    samplerActive = true;
    sendKey(Qt::Key_Escape);
    input.pressEscape();
    input.pressButton(3);
    samplerActive = false;
    // The answer about the button press arrives only after the sampler has stopped. The press was
    // made while it ran, so it still must not end the session.
    ownPresses.answerAll(0);
    EXPECT_TRUE(completions.empty());
    // The counter-check: with the sampler gone, the same Escape completes the session exactly
    // once.
    sendKey(Qt::Key_Escape);
    EXPECT_EQ(completions.size(), 1u);
}

} // namespace
} // namespace OverlaySessionTest
