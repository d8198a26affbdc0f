/*
 * Checks the editor's layout arithmetic, then runs whole editor sessions over a fixture that
 * stands in for the overlay. A test takes a setup from the fixture, alters it or the stored
 * defaults, and only then shows the editor, which is handed over to be driven by toolbar items,
 * shortcuts or direct calls. Results are read from what the fixture recorded: completions with or
 * without an image, recordings, revealed files and focus returns. Window captures and saves finish
 * asynchronously, so those tests wait on a condition before they look.
 */
#include "Capture/Screen/WindowCapturePreparation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/BeautifySubToolbar.h"
#include "Editor/Window/EditorLayout.h"
#include "Editor/Window/EmojiSubToolbar.h"
#include "Editor/Window/MoreOptionsButton.h"
#include "Editor/Window/ToolButton.h"
#include "Editor/Window/ToolbarView.h"
#include "EditorFixture.h"
#include "UI/ToastWindow.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/SaveDestination.h"

#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <future>

#include <gtest/gtest.h>

namespace {

using Item = ToolbarItemID;

// Key codes in the form handleEditorShortcut takes as its first value; kR toggles the rectangle
// tool and kF cycles the fill.
constexpr quint32 kR = 15;
constexpr quint32 kF = 3;

// The opaque red fill lets a test tell from a single pixel whether the annotation was drawn there.
AnnotationPtr filledRect(QRectF rect)
{
    return std::make_shared<RectAnnotation>(
        rect, QColor(Qt::red), 4, ShapeFillMode::opaque, ShapeStrokeStyle::standard, RoughShapeStyle {});
}

// Adds through the canvas's saved state instead of simulated drawing: the current state is read,
// extended and restored whole, so annotations already present stay.
void addAnnotation(EditCanvasView& canvas, AnnotationPtr annotation)
{
    EditCanvasRestorableState state = canvas.restorableState();
    state.annotations.push_back(std::move(annotation));
    canvas.restoreState(state);
}

TEST(EditorLayoutTest, CanvasSizeFollowsAnOpenedImagesAspect)
{
    using EditorLayout::canvasContentSize;
    EXPECT_EQ(canvasContentSize(QSizeF(500, 300), std::nullopt, ImageRotation::none, 1), QSizeF(500, 300));
    // The width is kept and the height follows the image: 500 * 3000 / 1000 = 1500, whatever the
    // selection's own height.
    EXPECT_EQ(canvasContentSize(QSizeF(500, 300), QSizeF(1000, 3000), ImageRotation::none, 1), QSizeF(500, 1500));
    // The size is given along the image's unturned axes. Turned left, the image's height runs
    // across the selection's 500 points, so its width is 500 * 1000 / 3000 = 166.67.
    const QSizeF turned = canvasContentSize(QSizeF(500, 300), QSizeF(1000, 3000), ImageRotation::left, 1);
    EXPECT_NEAR(turned.width(), 166.67, 0.01);
    EXPECT_EQ(turned.height(), 500);
    // A selection without width offers nothing to scale by and is returned as it is.
    EXPECT_EQ(canvasContentSize(QSizeF(0, 300), QSizeF(1000, 3000), ImageRotation::none, 1), QSizeF(0, 300));
}

TEST(EditorLayoutTest, ToolbarsKeepOutOfTheSelectionAndEachOther)
{
    // All rectangles here count y upwards, so below a selection means a smaller y. The first strip
    // ends up at 300 - 8 - 52 = 240; with the selection at 40 that would be -20, outside the
    // bounds, so it goes to 40 + 200 + 8 = 248.
    const QRectF bounds(0, 0, 1000, 800);
    const QSizeF primary(400, 52);
    const QSizeF side(52, 346);
    // Room below: 8 under the selection, right edges aligned.
    EXPECT_EQ(EditorLayout::toolbarRect(bounds, QRectF(300, 300, 500, 200), primary, 0), QRectF(400, 240, 400, 52));
    // No room below: 8 above.
    EXPECT_EQ(EditorLayout::toolbarRect(bounds, QRectF(300, 40, 500, 200), primary, 0), QRectF(400, 248, 400, 52));
    // Right of the selection, or left of it without room.
    EXPECT_EQ(EditorLayout::sideToolbarRect(bounds, QRectF(300, 300, 500, 200), side, std::nullopt).x(), 808);
    // To the right the strip would need 960 + 8 + 52 = 1020 of the 1000 points available, so it
    // goes left, to 300 - 8 - 52 = 240.
    EXPECT_EQ(EditorLayout::sideToolbarRect(bounds, QRectF(300, 300, 660, 200), side, std::nullopt).x(), 240);
    // Overlapping the primary strip: above it.
    const QRectF avoid(700, 300, 290, 52);
    // The primary strip reaches up to 300 + 52 = 352, and the same gap of 8 puts the side strip at
    // 360.
    EXPECT_EQ(EditorLayout::sideToolbarRect(bounds, QRectF(200, 300, 700, 200), side, avoid).y(), 360);
    // A moved screen selection moves the annotations back.
    EXPECT_EQ(EditorLayout::screenAnnotationOffset(QPointF(100, 100), QPointF(110, 100), ImageRotation::none, 1),
        QPointF(-10, 0));
}

TEST(EditWindowControllerTest, ShowsBothStripsWithTheRememberedColour)
{
    EditorFixture f;
    // Stored before the editor is shown, because the test expects the new canvas to start with
    // this colour.
    f.defaults.db().setString(QStringLiteral("lastEditorColorHex"), QStringLiteral("#007AFF"));
    auto editor = f.showEditor(f.setup());
    ASSERT_NE(editor->canvasView(), nullptr);
    EXPECT_EQ(editor->canvasView()->currentColor(), QColor(0, 0x7A, 0xFF));
    ASSERT_NE(editor->toolbarView(), nullptr);
    ASSERT_NE(editor->sideToolbarView(), nullptr);
    EXPECT_EQ(editor->toolbarView()->size(), QSize(1082, 52));
    EXPECT_EQ(editor->sideToolbarView()->size(), QSize(52, 346));
    EXPECT_EQ(editor->toolbarView()->parentWidget(), &f.host);
    EXPECT_FALSE(editor->toolbarView()->button(Item::undo)->isEnabled());
    EXPECT_FALSE(editor->sideToolbarView()->button(Item::upload)->isEnabled());
    EXPECT_TRUE(editor->sideToolbarView()->button(Item::record)->isEnabled());

    // Tearing down is not an answer to the session: the views go and no state is left to park, yet
    // no completion is reported.
    editor->tearDown();
    EXPECT_EQ(editor->toolbarView(), nullptr);
    EXPECT_EQ(editor->canvasView(), nullptr);
    EXPECT_FALSE(editor->restorableState());
    EXPECT_TRUE(f.completions.empty());
}

TEST(EditWindowControllerTest, BothStripsCastAShadowBelowThem)
{
    EditorFixture f;
    auto editor = f.showEditor(f.setup());
    const QImage shot = f.host.grab().toImage();
    const double scale = shot.devicePixelRatio();
    // Positions are in widget points while the grabbed image is in device pixels, so each one is
    // scaled before the pixel is read.
    const auto lightness = [&](QPoint at) { return QColor(shot.pixel((QPointF(at) * scale).toPoint())).lightness(); };
    ASSERT_EQ(editor->toolbars().size(), 2u);
    for (ToolbarView* strip : editor->toolbars()) {
        const QRect frame = strip->geometry();
        const int x = frame.center().x();
        // Well below the strip the backdrop shows as it is; right under it,
        // darker, fading with the distance.
        const int backdrop = lightness(QPoint(x, frame.bottom() + 12));
        // QRect::bottom() is the last row inside the strip, so adding 1 reads the first row
        // outside it.
        const int under = lightness(QPoint(x, frame.bottom() + 1));
        EXPECT_LE(under, backdrop - 8);
        EXPECT_LT(under, lightness(QPoint(x, frame.bottom() + 3)));
    }
}

TEST(EditWindowControllerTest, ShortcutsSelectToolsAndCycleTheFill)
{
    EditorFixture f;
    auto editor = f.showEditor(f.setup());
    EXPECT_TRUE(editor->handleEditorShortcut({ kR, 0, false }));
    EXPECT_EQ(editor->activeTool(), EditTool::rectangle);
    EXPECT_TRUE(editor->toolbarView()->button(Item::rectangle)->isSelected());
    // A held key does not flicker the tool off again.
    EXPECT_TRUE(editor->handleEditorShortcut({ kR, 0, true }));
    EXPECT_EQ(editor->activeTool(), EditTool::rectangle);

    // The new fill has to reach both the live style and the stored default, so that both agree
    // after the shortcut.
    EXPECT_TRUE(editor->handleEditorShortcut({ kF, 0, false }));
    EXPECT_EQ(editor->currentStyle().shapeFillMode, ShapeFillMode::opaque);
    EXPECT_EQ(Defaults::lastShapeFillMode(), ShapeFillMode::opaque);

    // A fresh press of the active tool's key turns the tool off, unlike the repeated one above.
    EXPECT_TRUE(editor->handleEditorShortcut({ kR, 0, false }));
    EXPECT_EQ(editor->activeTool(), EditTool::none);
    EXPECT_FALSE(editor->toolbarView()->button(Item::rectangle)->isSelected());
    // Fill only cycles for rectangles and ellipses.
    EXPECT_FALSE(editor->handleEditorShortcut({ kF, 0, false }));

    // The rounded stroke is set while no tool is active; once the ellipse is selected, the style
    // reports the standard stroke instead.
    editor->setShapeStrokeStyle(ShapeStrokeStyle::rounded);
    editor->selectTool(EditTool::ellipse);
    EXPECT_EQ(editor->currentStyle().shapeStrokeStyle, ShapeStrokeStyle::standard);
    // Values outside the range are clamped before they are stored: 40 becomes 25 and 0.5 becomes
    // 1.
    editor->setCurrentNumberSize(40);
    editor->setCurrentMarkerLineWidth(0.5);
    EXPECT_EQ(f.defaults.db().doubleForKey(QStringLiteral("lastNumberSize")), 25);
    EXPECT_EQ(f.defaults.db().doubleForKey(QStringLiteral("lastMarkerLineWidth")), 1);
}

TEST(EditWindowControllerTest, ConfirmHandsOverTheFlattenedImageAtCapturedResolution)
{
    EditorFixture f;
    auto editor = f.showEditor(f.setup());
    // Annotations count y upwards, so this rectangle covers the upper left quarter of the 100 x 50
    // selection. In the output, two pixels per point with y downwards, pixel (40, 20) falls inside
    // it and (160, 80) in the untouched lower right.
    addAnnotation(*editor->canvasView(), filledRect(QRectF(0, 25, 50, 25)));
    editor->performToolbarItem(Item::confirm, true);
    ASSERT_EQ(f.completions.size(), 1u);
    ASSERT_TRUE(f.completions[0].has_value());
    const PointImage& image = *f.completions[0];
    EXPECT_EQ(image.pointSize, QSizeF(100, 50));
    EXPECT_EQ(image.pixels.size(), QSize(200, 100));
    EXPECT_EQ(image.pixels.pixelColor(40, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixels.pixelColor(160, 80), QColor(Qt::white));
    EXPECT_EQ(f.focusReturns, 1);
    EXPECT_EQ(editor->canvasView(), nullptr);
}

TEST(EditWindowControllerTest, AConfirmWithoutAnImageKeepsTheEditorOpen)
{
    EditorFixture f;
    EditWindowControllerSetup setup = f.setup();
    // Without the snapshot there is nothing to crop the selection from, so confirming must show a
    // message rather than complete with an empty result.
    setup.preSnapshot.reset();
    auto editor = f.showEditor(std::move(setup));
    editor->confirm();
    EXPECT_TRUE(f.completions.empty());
    EXPECT_NE(editor->canvasView(), nullptr);
    ASSERT_NE(ToastWindow::current(), nullptr);
    EXPECT_EQ(ToastWindow::current()->message(), Localizer::string(QStringLiteral("editorConfirmFailed")));
}

TEST(EditWindowControllerTest, AWindowsTransparentCornerStaysClear)
{
    EditorFixture f;
    QImage window(200, 100, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::white);
    // Clears 12 x 12 pixels, or 6 x 6 points, in the upper left corner of the window image.
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            window.setPixelColor(x, y, Qt::transparent);
        }
    }
    EditWindowControllerSetup setup = f.setup();
    setup.windowBaseImage = PointImage(window, QSizeF(100, 50));
    setup.isWindowCapture = true;
    auto editor = f.showEditor(std::move(setup));
    // The annotation covers the whole window, corner included. Pixel (2, 2) must still come out
    // clear, so drawing is cut to the window's own shape, while the centre turns red.
    addAnnotation(*editor->canvasView(), filledRect(QRectF(0, 0, 100, 50)));
    const auto image = editor->currentCompositeImage();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixels.pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(image->pixels.pixelColor(100, 50), QColor(Qt::red));
}

TEST(EditWindowControllerTest, MovingAScreenSelectionKeepsAnnotationsOnTheScreen)
{
    EditorFixture f;
    EditWindowControllerSetup setup = f.setup();
    const QRectF view = setup.selectionViewRect;
    auto editor = f.showEditor(std::move(setup));
    addAnnotation(*editor->canvasView(), filledRect(QRectF(20, 10, 30, 20)));
    // The selection moves 10 to the right, so the annotation's x drops from 20 to 10 within it:
    // 100 + 20 and 110 + 10 are the same place on the screen.
    editor->updateLayout(view.translated(10, 0), view.translated(10, 0), QRectF(110, 100, 100, 50));
    ASSERT_EQ(editor->canvasView()->annotations().size(), 1u);
    EXPECT_EQ(editor->canvasView()->annotations()[0]->boundingRect(), QRectF(10, 10, 30, 20));
}

TEST(EditWindowControllerTest, AnOpenedImagesCropLabelNeverShowsLessThanOne)
{
    EditorFixture f;
    EditWindowControllerSetup setup = f.setup();
    QImage pixels(200, 100, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    setup.overrideBaseImage = PointImage(pixels, QSizeF(100, 50));
    const QRectF view = setup.selectionViewRect;
    auto editor = f.showEditor(std::move(setup));
    const struct {
        QSizeF selection;
        const char* label;
    } cases[] = {
        { QSizeF(60.4, 30.5), "60 x 31" },
        { QSizeF(0.3, 50), "1 x 50" },
        { QSizeF(0.3, 0.2), "1 x 1" },
    };
    for (const auto& c : cases) {
        // Each case starts from the whole image again.
        editor->updateLayout(view, view, QRectF(100, 100, 100, 50));
        const QRectF resized(view.topLeft(), c.selection);
        editor->updateLayout(resized, resized, QRectF(QPointF(100, 100), c.selection));
        EXPECT_EQ(f.host.selectionSizeLabelOverride().value_or(QString()).toStdString(), c.label);
    }
}

TEST(EditWindowControllerTest, RecordEndsTheEditorBeforeAskingForTheRecording)
{
    EditorFixture f;
    EditWindowControllerSetup setup = f.setup();
    const QRectF selection = setup.selectionRect;
    auto editor = f.showEditor(std::move(setup));
    // The completion carries no image, since a recording replaces the screenshot; the selection
    // goes out through the recording request instead.
    EXPECT_TRUE(editor->performToolbarItem(Item::record, true));
    ASSERT_EQ(f.completions.size(), 1u);
    EXPECT_FALSE(f.completions[0].has_value());
    ASSERT_EQ(f.recordings.size(), 1u);
    EXPECT_EQ(f.recordings[0].first, selection);
}

// A window capture that arrives when the test says so.
struct HeldWindowCapture {
    // Each test must set this value, even to nullopt: the capture task blocks on it, and a promise
    // destroyed unset would make the task's get() throw.
    std::promise<std::optional<PointImage>> arrival;
    std::shared_ptr<WindowCapturePreparation> preparation;

    explicit HeldWindowCapture(const PointImage& snapshot, const QRectF& captureRect)
    {
        // A shared future can be copied into the task, and its get() is const, so the lambda need
        // not be mutable.
        auto future = arrival.get_future().share();
        auto task
            = WindowCapturePreparation::CaptureTask::start([future](const CancellationToken&) { return future.get(); });
        preparation = std::make_shared<WindowCapturePreparation>(
            snapshot, captureRect, QRectF(QPointF(0, 0), snapshot.pointSize), task);
    }
};

// An editor over a window selection whose own image is still on its way.
struct WindowCaptureEditor {
    // The order of the members matters: the capture is built from the fixture's snapshot, and the
    // editor, declared last, is destroyed before the two it works with.
    EditorFixture f;
    HeldWindowCapture capture;
    std::unique_ptr<EditWindowController> editor;

    WindowCaptureEditor()
        : capture(f.snapshot(), f.setup().captureRect)
    {
        EditWindowControllerSetup setup = f.setup();
        setup.isWindowCapture = true;
        editor = f.showEditor(std::move(setup));
        editor->attachWindowCapturePreparation(capture.preparation);
    }
};

TEST(EditWindowControllerTest, ConfirmWaitsWhileAWindowCaptureLoads)
{
    WindowCaptureEditor waiting;
    auto& [f, capture, editor] = waiting;

    // With the window's image still missing, confirming puts up the wait instead of completing;
    // the request is kept and carried out once the image arrives.
    editor->confirm();
    EXPECT_TRUE(editor->isShowingWindowCaptureWait());
    EXPECT_TRUE(f.completions.empty());
    // Further actions and keys are swallowed while the wait is up.
    EXPECT_TRUE(editor->performToolbarItem(Item::save, true));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
    EXPECT_TRUE(editor->handleWindowCaptureWaitKeyDown(key));
    EXPECT_TRUE(f.completions.empty());

    QImage window(200, 100, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::blue);
    // The arrival alone finishes the pending confirm; the test does not call it again.
    capture.arrival.set_value(PointImage(window, QSizeF(100, 50)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !f.completions.empty(); }));
    EXPECT_FALSE(editor->isShowingWindowCaptureWait());
    ASSERT_TRUE(f.completions[0].has_value());
    EXPECT_EQ(f.completions[0]->pixels.pixelColor(100, 50).alpha(), 255);
}

TEST(EditWindowControllerTest, EscapeEndsTheWaitAndKeepsTheEditor)
{
    WindowCaptureEditor waiting;
    auto& [f, capture, editor] = waiting;
    editor->confirm();
    ASSERT_TRUE(editor->isShowingWindowCaptureWait());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(editor->handleWindowCaptureWaitKeyDown(escape));
    EXPECT_FALSE(editor->isShowingWindowCaptureWait());
    capture.arrival.set_value(std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return capture.preparation->isComplete(); }));
    // Runs whatever the finished capture has queued for this thread, so that a confirm wrongly
    // left pending would show up in the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.completions.empty());
    EXPECT_NE(editor->canvasView(), nullptr);
    editor->tearDown();
}

TEST(EditWindowControllerTest, TheWaitForAWindowCaptureClosesOpenPopovers)
{
    const struct {
        const char* name;
        std::function<void(EditWindowController&)> open;
        std::function<QWidget*(const EditWindowController&)> popover;
    } cases[] = {
        { "emoji",
            [](EditWindowController& editor) {
                // ASSERT_NE returns only from this lambda, not from the test, so the loop checks
                // for the popover again before it goes on.
                editor.selectTool(EditTool::emoji);
                auto* bar = qobject_cast<EmojiSubToolbar*>(editor.subToolbarView());
                ASSERT_NE(bar, nullptr);
                editor.showEmojiPicker(bar->moreButton(), bar);
            },
            [](const EditWindowController& editor) { return editor.emojiPopover(); } },
        { "beautify presets",
            [](EditWindowController& editor) {
                editor.activateBeautify();
                BeautifySubToolbar* bar = editor.beautifySubToolbarView();
                ASSERT_NE(bar, nullptr);
                editor.showBeautifyPresetPicker(bar->moreButton(), bar);
            },
            [](const EditWindowController& editor) { return editor.beautifyPresetPopover(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowCaptureEditor waiting;
        auto& [f, capture, editor] = waiting;
        c.open(*editor);
        ASSERT_NE(c.popover(*editor), nullptr);
        // Putting up the wait must close the popover at once, so it is checked without waiting.
        editor->confirm();
        EXPECT_TRUE(editor->isShowingWindowCaptureWait());
        EXPECT_EQ(c.popover(*editor), nullptr);
        // An arrival without an image is enough to let the capture task finish before this round's
        // editor and promise go away.
        capture.arrival.set_value(std::nullopt);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return capture.preparation->isComplete(); }));
        editor->tearDown();
    }
}

TEST(EditWindowControllerTest, AParkedEditComesBackInANewEditor)
{
    EditorFixture f;
    std::shared_ptr<const EditWindowRestorableState> parked;
    {
        auto editor = f.showEditor(f.setup());
        addAnnotation(*editor->canvasView(), filledRect(QRectF(5, 5, 20, 20)));
        // Has to be taken before tearDown, after which the editor has no state to give. The shared
        // pointer keeps it alive beyond the first editor's scope.
        parked = editor->restorableState();
        editor->tearDown();
    }
    ASSERT_TRUE(parked);
    auto editor = f.showEditor(f.setup());
    editor->restoreState(*parked);
    EXPECT_EQ(editor->canvasView()->annotations().size(), 1u);
    // Compares the button with the canvas rather than with a fixed value: whether the restored
    // edit can be undone is left open, but the two must agree.
    EXPECT_TRUE(editor->toolbarView()->button(Item::undo)->isEnabled() == editor->canvasView()->canUndo());
}

class EditorSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs once the members exist, so the fixture's defaults and the temporary folder are in
        // place. Every test starts with direct saves to that folder under the name shot.
        Defaults::setAskSaveLocation(false);
        Defaults::setScreenshotSaveDirectory(folder.path());
        Defaults::setImageFilenameTemplate(QStringLiteral("shot"));
    }

    EditorFixture f;
    QTemporaryDir folder;
};

TEST_F(EditorSaveTest, ADirectSaveWritesTheTemplatesNameAndNeverReplaces)
{
    for (int i = 0; i < 2; ++i) {
        EditWindowControllerSetup setup = f.setup();
        // The session's end takes a visible toast down, as the overlay's does.
        setup.onComplete = [this, record = setup.onComplete](std::optional<PointImage> image) {
            ToastWindow::dismissForCaptureIfNeeded();
            record(std::move(image));
        };
        auto editor = f.showEditor(setup);
        editor->performToolbarItem(Item::save, true);
        EXPECT_TRUE(editor->isSaving());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return f.completions.size() == static_cast<std::size_t>(i + 1); }));
        // A saved image has already gone to its file, so the session ends without handing one
        // over.
        EXPECT_FALSE(f.completions.back().has_value());
    }
    // The listing is sorted by name, which puts the space before the dot; the revealed files are
    // in the order they were saved.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList { "shot 2.png", "shot.png" }));
    EXPECT_EQ(f.workspace.revealed, (QStringList { folder.filePath("shot.png"), folder.filePath("shot 2.png") }));
    EXPECT_EQ(f.focusReturns, 0);
    // The completion callback dismisses any toast, so one is still visible here only if it was
    // shown after the session ended.
    ASSERT_NE(ToastWindow::current(), nullptr);
    EXPECT_TRUE(ToastWindow::current()->isVisible());
    EXPECT_EQ(ToastWindow::current()->message(),
        Localizer::string(QStringLiteral("screenshotSaved")).arg(SaveDestination::displayPath(folder.path())));
}

TEST_F(EditorSaveTest, AFailedSaveKeepsTheEditorOpenAndLive)
{
    // A file where the folder should be: the folder cannot be made.
    QFile blocker(folder.filePath(QStringLiteral("taken")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Defaults::setScreenshotSaveDirectory(blocker.fileName() + QStringLiteral("/sub"));
    auto editor = f.showEditor(f.setup());
    editor->save();
    // The failure arrives asynchronously as well; the end of saving marks the point where the
    // editor must be usable again.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !editor->isSaving(); }));
    EXPECT_TRUE(f.completions.empty());
    EXPECT_NE(editor->canvasView(), nullptr);
    EXPECT_TRUE(editor->toolbarView()->isEnabled());
    // Only the text in front of the %1 placeholder is compared, so the test does not depend on the
    // reason filled in there.
    EXPECT_TRUE(ToastWindow::current()->message().startsWith(
        Localizer::string(QStringLiteral("screenshotSaveFailed")).section(QStringLiteral("%1"), 0, 0)));
    EXPECT_EQ(f.focusReturns, 0);
}

TEST_F(EditorSaveTest, TheSaveDialogIsAChildOfTheOverlayAndCancelKeepsTheEdit)
{
    Defaults::setAskSaveLocation(true);
    auto editor = f.showEditor(f.setup());
    addAnnotation(*editor->canvasView(), filledRect(QRectF(0, 0, 10, 10)));
    editor->save();
    QFileDialog* dialog = editor->saveDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog lives inside the overlay's widget instead of opening a window of its own, which
    // also requires Qt's own dialog rather than the native one.
    EXPECT_EQ(dialog->parentWidget(), &f.host);
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->selectedFiles().value(0), folder.filePath(QStringLiteral("shot.png")));
    dialog->reject();
    // The dialog need not be gone when reject() returns, so the test waits for the editor to let
    // go of it before checking that the edit survived.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->saveDialog() == nullptr; }));
    EXPECT_EQ(editor->canvasView()->annotations().size(), 1u);
    EXPECT_TRUE(f.completions.empty());
}

TEST_F(EditorSaveTest, TheSaveDialogStartsInTheSaveFolderEvenBeforeItExists)
{
    Defaults::setAskSaveLocation(true);
    // Neither made nor later exists yet. The dialog must still offer this path and the file name
    // in it, rather than fall back to a folder that does exist.
    const QString notYetMade = folder.filePath(QStringLiteral("made/later"));
    Defaults::setScreenshotSaveDirectory(notYetMade);
    auto editor = f.showEditor(f.setup());
    editor->save();
    QFileDialog* dialog = editor->saveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), notYetMade);
    EXPECT_EQ(dialog->selectedFiles().value(0), notYetMade + QStringLiteral("/shot.png"));
    dialog->reject();
}

} // namespace
