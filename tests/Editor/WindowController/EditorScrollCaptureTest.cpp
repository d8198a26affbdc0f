/*
 * Takes the editor's scroll capture from the toolbar item through capturing, finalizing and
 * cropping to the loaded long image, with fakes for the screen, the input monitor and the keyboard
 * grab. A test starts a capture through the session, ends it with a key, a modifier, a stop or a
 * teardown, and checks which windows, toolbars and flags remain. Finalizing ends only when the
 * event loop runs, so tests wait for the crop instead of expecting it at once.
 */
#include "Editor/Window/EditorScrollCaptureSession.h"
#include "Editor/Window/ToolButton.h"
#include "Editor/Window/ToolbarView.h"
#include "Platform/Fakes/FakeCaptureBackend.h"
#include "Platform/Fakes/FakeGlobalInputMonitor.h"
#include "Platform/Fakes/FakeKeyboardGrab.h"
#include "Platform/Fakes/FakeSyntheticInput.h"
#include "ScrollCapture/Window/ScrollCaptureServices.h"
#include "UI/ToastWindow.h"
#include "Utilities/Localizer.h"

#include "EditorFixture.h"

#include <QKeyEvent>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

using Mode = EditorScrollCaptureSession::Mode;
using Item = ToolbarItemID;

// Extends the editor fixture with scroll capture services built on fakes. The services refer back
// to its members by pointer and through this, so it must outlive the editors it makes.
struct ScrollCaptureFixture : EditorFixture {
    std::shared_ptr<FakeCaptureBackend> backend = std::make_shared<FakeCaptureBackend>();
    FakeGlobalInputMonitor monitor;
    // Read through a callback each time the permission is asked for, so a test can change it after
    // construction.
    bool trusted = true;
    // Not owned: the grab belongs to whoever called makeKeyboardGrab, and this pointer dangles
    // once that owner drops it. Use it only while a capture is holding the keyboard.
    FakeKeyboardGrab* lastGrab = nullptr;
    std::shared_ptr<ScrollCaptureServices> services = std::make_shared<ScrollCaptureServices>();

    ScrollCaptureFixture()
    {
        const QRectF screen(QPointF(0, 0), screenSize());
        // The display number 1 has to match the colour set below and the number that
        // showScrollEditor's lambda returns for any screen.
        backend->setContent(ShareableContent { { CaptureDisplay { 1, screen, QStringLiteral("fake"), true, 1 } }, {} });
        backend->setDisplayColor(1, QColor(30, 120, 200));
        services->capture.backend = backend;
        services->inputMonitor = &monitor;
        services->accessibilityGranted = [this] { return trusted; };
        services->syntheticInput = std::make_shared<FakeSyntheticInput>();
        services->makeKeyboardGrab = [this] {
            auto grab = std::make_unique<FakeKeyboardGrab>();
            // The address is saved before the return hands the unique_ptr over to the caller.
            lastGrab = grab.get();
            return grab;
        };
    }

    std::unique_ptr<EditWindowController> showScrollEditor(EditWindowControllerSetup s)
    {
        // Built here rather than through makeEditor, because that one leaves scrollCapture unset,
        // which keeps the item disabled.
        EditorServices editorServices { &hotkeys, &workspace,
            [](const QScreen*) { return std::optional<quint32>(1); } };
        editorServices.scrollCapture = services;
        auto editor = std::make_unique<EditWindowController>(std::move(s), editorServices);
        editor->show();
        return editor;
    }

    // An empty string stands for no toast, so a comparison with an expected message fails cleanly
    // instead of reading a null window.
    static QString toast() { return ToastWindow::current() ? ToastWindow::current()->message() : QString(); }

    static QString text(const char* key) { return Localizer::string(QString::fromLatin1(key)); }
};

// The items are spread over several strips, so each strip is asked in turn and the first match
// wins. The result is null when no strip has the item.
ToolButton* itemButton(EditWindowController& editor, Item item)
{
    for (ToolbarView* strip : editor.toolbars()) {
        if (ToolButton* button = strip->button(item)) {
            return button;
        }
    }
    return nullptr;
}

ToolButton* scrollButton(EditWindowController& editor)
{
    return itemButton(editor, Item::scrollCapture);
}

// Starts a capture and waits until frames are being taken.
void startCapture(EditWindowController& editor, Mode mode)
{
    editor.scrollCaptureSession()->startScrollCapture(mode);
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller carries
    // on after a failed start.
    ASSERT_TRUE(editor.isScrollCapturing());
}

// Waiting also lets the event loop deliver the stitched image. The result is false if the crop has
// not come up within the limit, so callers assert it before touching the crop view.
bool waitForCrop(EditWindowController& editor)
{
    return TestSupport::waitUntil([&] { return editor.isCropping(); }, 20000);
}

} // namespace

TEST(EditorScrollCaptureTest, TheItemIsOfferedOnlyForALiveSelectionWithARecordingCallback)
{
    ScrollCaptureFixture f;
    struct Case {
        const char* name;
        std::function<void(EditWindowControllerSetup&)> change;
        bool available;
    };
    // Each row changes a single thing in an otherwise valid setup, so a refusal can be traced to
    // that one condition.
    const Case cases[] = {
        { "a live selection", [](EditWindowControllerSetup&) {}, true },
        { "a window capture", [](EditWindowControllerSetup& s) { s.isWindowCapture = true; }, false },
        { "an opened image", [&](EditWindowControllerSetup& s) { s.overrideBaseImage = f.snapshot(); }, false },
        { "no recording callback", [](EditWindowControllerSetup& s) { s.onRecordingSelection = nullptr; }, false },
    };
    for (const Case& c : cases) {
        // A fresh setup per row keeps one row's change from leaking into the next.
        EditWindowControllerSetup s = f.setup();
        c.change(s);
        auto editor = f.showScrollEditor(std::move(s));
        ToolButton* button = scrollButton(*editor);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->viewAlpha() == 1.0, c.available) << c.name;
        // Performed even when the item is dimmed: the missing menu shows that the action itself
        // refuses, not just that the button looks disabled.
        editor->performToolbarItem(Item::scrollCapture, false);
        EXPECT_EQ(editor->scrollCaptureSession()->modeMenu() != nullptr, c.available) << c.name;
        editor->tearDown();
    }
    // Without the services the item stays disabled.
    auto plain = f.showEditor(f.setup());
    EXPECT_LT(scrollButton(*plain)->viewAlpha(), 1.0);
    plain->tearDown();
}

TEST(EditorScrollCaptureTest, AutomaticScrollingNeedsThePermissionManualDoesNot)
{
    ScrollCaptureFixture f;
    f.trusted = false;
    auto editor = f.showScrollEditor(f.setup());
    // Called directly because the startCapture helper asserts that capturing began, and here it
    // must not.
    editor->scrollCaptureSession()->startScrollCapture(Mode::automatic);
    EXPECT_FALSE(editor->isScrollCapturing());
    EXPECT_EQ(ScrollCaptureFixture::toast(), ScrollCaptureFixture::text("autoScrollPermissionNeeded"));

    startCapture(*editor, Mode::manual);
    ASSERT_NE(editor->scrollCaptureSession()->hintWindow(), nullptr);
    // The permission is still refused, and the manual mode answers that with a different hint
    // instead of failing.
    EXPECT_EQ(editor->scrollCaptureSession()->hintWindow()->text(),
        ScrollCaptureFixture::text("scrollCaptureManualHintNoKeyboard"));
    // Capturing: tools and toolbars away, the stop button in the item's place.
    EXPECT_EQ(editor->activeTool(), EditTool::none);
    for (ToolbarView* strip : editor->toolbars()) {
        EXPECT_FALSE(strip->isVisible());
    }
    EXPECT_NE(editor->scrollCaptureSession()->controlWindow(), nullptr);
    EXPECT_NE(editor->scrollCaptureSession()->previewWindow(), nullptr);
    EXPECT_TRUE(f.host.scrollCaptureActive());
    // The count covers the whole test so far, so the refused automatic attempt and the manual
    // start together ask for the focus once.
    EXPECT_EQ(f.focusReturns, 1);
    editor->tearDown();
    EXPECT_FALSE(editor->isScrollCapturing());
    EXPECT_EQ(editor->scrollCaptureSession()->hintWindow(), nullptr);
    EXPECT_EQ(editor->scrollCaptureSession()->controlWindow(), nullptr);
    EXPECT_FALSE(f.host.scrollCaptureActive());
}

TEST(EditorScrollCaptureTest, ModifiersPressedFinishTheCaptureReleasedOnesDoNot)
{
    ScrollCaptureFixture f;
    auto editor = f.showScrollEditor(f.setup());
    const quint32 shift = GlobalInputMonitor::shift;
    // Shift is held when the capture starts and stays held.
    f.monitor.changeModifiers(shift);
    startCapture(*editor, Mode::manual);
    f.monitor.changeModifiers(shift);
    EXPECT_TRUE(editor->isScrollCapturing());
    f.monitor.changeModifiers(0);
    EXPECT_TRUE(editor->isScrollCapturing());
    // Only a newly pressed modifier finishes: shift to shift adds nothing, shift to 0 is a
    // release, and 0 to command adds one.
    f.monitor.changeModifiers(GlobalInputMonitor::command);
    EXPECT_FALSE(editor->isScrollCapturing());
    // A key while stitching is swallowed and changes nothing: the stitched
    // image reaches the editor only through its event loop.
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // Capturing and finalizing are separate stages: the first flag is already false here while the
    // second holds until the stitched image arrives.
    ASSERT_TRUE(editor->isScrollCaptureFinalizing());
    EXPECT_TRUE(editor->handleScrollCaptureKeyEvent(key));
    EXPECT_TRUE(editor->isScrollCaptureFinalizing());
    EXPECT_FALSE(editor->isScrollCapturing());
    ASSERT_TRUE(waitForCrop(*editor));
    // Once the crop is up the handler returns false, leaving the same key to other handling.
    EXPECT_FALSE(editor->handleScrollCaptureKeyEvent(key));
    // The key watch ended with the capture.
    EXPECT_EQ(f.monitor.monitorCount(), 0u);
    editor->tearDown();
}

TEST(EditorScrollCaptureTest, EscapeKeepsTheFramesAndTheCropLoadsTheLongImage)
{
    ScrollCaptureFixture f;
    auto editor = f.showScrollEditor(f.setup());
    startCapture(*editor, Mode::manual);
    // Any key, Escape too, finishes and keeps what was captured.
    const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(editor->handleScrollCaptureKeyEvent(escape));
    EXPECT_TRUE(editor->isScrollCaptureFinalizing());
    // The crop appears only if the frame taken so far survived Escape, since a capture without
    // frames would have nothing to show.
    ASSERT_TRUE(waitForCrop(*editor));
    EditorScrollCaptureSession* session = editor->scrollCaptureSession();
    ASSERT_NE(session->cropView(), nullptr);
    EXPECT_NE(session->cropControlWindow(), nullptr);
    EXPECT_EQ(session->controlWindow(), nullptr);
    for (ToolbarView* strip : editor->toolbars()) {
        EXPECT_FALSE(strip->isVisible());
    }
    EXPECT_EQ(ScrollCaptureFixture::toast(), ScrollCaptureFixture::text("cropLongScreenshotHint"));
    // One frame of the 100 x 50 pt selection at scale 1.
    const PointImage expected = session->cropView()->croppedImage();
    EXPECT_EQ(expected.pointSize, QSizeF(100, 50));

    editor->confirmCrop();
    EXPECT_FALSE(editor->isCropping());
    EXPECT_EQ(session->cropView(), nullptr);
    ASSERT_TRUE(editor->canvasView()->hasPreviewImage());
    EXPECT_EQ(editor->canvasView()->previewImage()->pointSize, QSizeF(100, 50));
    // The host's label shows the size of the loaded image in place of the selection's own.
    EXPECT_EQ(f.host.selectionSizeLabelOverride(), QStringLiteral("100 x 50"));
    EXPECT_EQ(ScrollCaptureFixture::toast(), ScrollCaptureFixture::text("mergedLongScreenshot"));
    for (ToolbarView* strip : editor->toolbars()) {
        EXPECT_TRUE(strip->isVisible());
    }
    // Loaded once per edit: the item is off for good, recording is not.
    EXPECT_LT(scrollButton(*editor)->viewAlpha(), 1.0);
    editor->performToolbarItem(Item::scrollCapture, false);
    EXPECT_EQ(session->modeMenu(), nullptr);
    ToolButton* record = itemButton(*editor, Item::record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->viewAlpha(), 1.0);
    editor->tearDown();
}

TEST(EditorScrollCaptureTest, AFailedFirstGrabGoesBackToEditingWithAToast)
{
    ScrollCaptureFixture f;
    // Set before the editor exists, so that the very first frame fails.
    f.backend->setFailure(FakeCaptureBackend::Call::displayCapture, QStringLiteral("gone"));
    auto editor = f.showScrollEditor(f.setup());
    // The start still succeeds, because the grab fails only later, while the test waits below.
    startCapture(*editor, Mode::manual);
    // Both flags have to be false: checking only the first could stop the wait while the session
    // is still finalizing.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !editor->isScrollCapturing() && !editor->isScrollCaptureFinalizing(); }, 20000));
    EXPECT_FALSE(editor->isCropping());
    EXPECT_EQ(ScrollCaptureFixture::toast(), ScrollCaptureFixture::text("scrollCaptureFailed"));
    for (ToolbarView* strip : editor->toolbars()) {
        EXPECT_TRUE(strip->isVisible());
    }
    // Nothing was loaded, so the item stays on for another try, unlike after a confirmed crop.
    EXPECT_EQ(scrollButton(*editor)->viewAlpha(), 1.0);
    editor->tearDown();
}

TEST(EditorScrollCaptureTest, AutomaticCaptureHoldsTheKeyboardUntilItStops)
{
    ScrollCaptureFixture f;
    auto editor = f.showScrollEditor(f.setup());
    startCapture(*editor, Mode::automatic);
    EditorScrollCaptureSession* session = editor->scrollCaptureSession();
    // The scroller comes up some time after the capture has started, so the grab and the hint are
    // checked only after this wait.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session->autoScroller() != nullptr; }, 20000));
    ASSERT_NE(f.lastGrab, nullptr);
    EXPECT_TRUE(f.lastGrab->isHeld());
    EXPECT_EQ(session->hintWindow()->text(), ScrollCaptureFixture::text("scrollCaptureHint"));
    // A key pressed into the grab stops the capture.
    f.lastGrab->pressKey();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !editor->isScrollCapturing(); }));
    // Asked of the session and not of lastGrab, which may point to a destroyed grab by now.
    EXPECT_FALSE(session->holdsKeyboard());
    EXPECT_EQ(session->autoScroller(), nullptr);
    // Stopping with a key keeps the frames, so the automatic mode ends in the crop just as the
    // manual one does.
    ASSERT_TRUE(waitForCrop(*editor));
    editor->tearDown();
}

TEST(EditorScrollCaptureTest, TearingDownMidCaptureEndsEverythingAndDropsTheLateImage)
{
    ScrollCaptureFixture f;
    auto editor = f.showScrollEditor(f.setup());
    startCapture(*editor, Mode::automatic);
    // Still used after tearDown, which closes the session's work but leaves the object alive as
    // long as the editor.
    EditorScrollCaptureSession* session = editor->scrollCaptureSession();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session->autoScroller() != nullptr; }, 20000));
    // Stops first so that the teardown lands in the finalizing stage, when an image may still be
    // on its way.
    editor->stopScrollCapture(false);
    ASSERT_TRUE(editor->isScrollCaptureFinalizing());
    editor->tearDown();
    EXPECT_FALSE(editor->isScrollCaptureFinalizing());
    EXPECT_FALSE(session->holdsKeyboard());
    EXPECT_EQ(f.monitor.monitorCount(), 0u);
    // Gives a late image the chance to arrive; without running the events, the checks below would
    // pass simply because nothing had been delivered yet.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(editor->isCropping());
    EXPECT_EQ(session->cropView(), nullptr);
}
