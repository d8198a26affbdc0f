/*
 * Drives the editor through its toolbar items and checks what leaves it: images handed to
 * recognition, upload and pins, text on the pasteboard, stored settings, toasts and completions.
 * Most tests open an editor over a four-coloured capture, perform an item, and then look at the
 * canvas, the bars and the recording fakes held by the fixture. QR detection and image decoding
 * deliver their results later, so those tests wait for a visible effect before checking, and pause
 * briefly or drain the task pool where something must not happen. Layout, label and ordering rules
 * are checked directly with worked numbers.
 */
#include "Editor/Annotations/EmojiAnnotation.h"
#include "Editor/Annotations/ImageAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/BeautifyPresetPickerView.h"
#include "Editor/Window/BeautifySubToolbar.h"
#include "Editor/Window/BeautifySwatchView.h"
#include "Editor/Window/EditorParkedState.h"
#include "Editor/Window/EmojiSubToolbar.h"
#include "Editor/Window/MoreOptionsButton.h"
#include "Editor/Window/QRCodeChoiceOverlayView.h"
#include "Editor/Window/QRCodeDetector.h"
#include "Editor/Window/RotatedImageLayout.h"
#include "Editor/Window/SelectionChromeOverlay.h"
#include "Editor/Window/ToolButton.h"
#include "Editor/Window/ToolbarView.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Pins/LivePinLaunching.h"
#include "Pins/PinWindow.h"
#include "Pins/PinWindowManager.h"
#include "Platform/BackgroundTask.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "ToolsFixture.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"
#include "support/ClipboardTestImages.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using Item = ToolbarItemID;
using namespace ClipboardTestImages;

// Slow enough to decode that doing it on the main thread stalls it for seconds.
constexpr int kLargeSide = 12000;

QString toast()
{
    // With no toast showing this is an empty string, so a comparison with an expected message
    // fails instead of dereferencing null.
    return ToastWindow::current() ? ToastWindow::current()->message() : QString();
}

QString text(const char* key)
{
    // Expected messages go through the same localizer as the editor's texts, so the comparisons do
    // not depend on the language in use.
    return Localizer::string(QString::fromLatin1(key));
}

// A snapshot whose every pixel differs from its turned self: quarters of four colours.
PointImage quarters(QSizeF points, double scale)
{
    // 200 x 100 points at scale 2 give 400 x 200 pixels, so each quarter is 200 x 100 pixels. The
    // lower right quarter is never painted and keeps the white of the fill as the fourth colour.
    QImage pixels((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    const int w = pixels.width() / 2;
    const int h = pixels.height() / 2;
    pixels.fill(Qt::white);
    QPainter painter(&pixels);
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, w, h, Qt::green);
    painter.fillRect(0, h, w, h, Qt::blue);
    return PointImage(pixels, points);
}

// Adds through the canvas's restorable state: take a copy, append to it, restore it. The new
// annotation's index is the new size less one, and it joins the indexes already selected, so two
// calls with `select` leave both annotations selected.
void addAnnotation(EditCanvasView& canvas, AnnotationPtr annotation, bool select = false)
{
    EditCanvasRestorableState state = canvas.restorableState();
    state.annotations.push_back(std::move(annotation));
    if (select) {
        state.selectedIndexes.insert(static_cast<int>(state.annotations.size()) - 1);
    }
    canvas.restoreState(state);
}

// The fill is opaque and in a colour the pattern does not use, so the rectangle changes the pixels
// wherever it ends up in an image.
AnnotationPtr filledRect(QRectF rect, QColor color = Qt::magenta)
{
    return std::make_shared<RectAnnotation>(
        rect, color, 2, ShapeFillMode::opaque, ShapeStrokeStyle::standard, RoughShapeStyle {});
}

class EditorToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<FakePasteboard>();
        // The plain pointer has to be taken before the move, since ownership then passes to the
        // shared pasteboard. It is for use only while this fake stays installed.
        pasteboard = fake.get();
        Pasteboard::setGeneral(std::move(fake));
    }
    void TearDown() override
    {
        // Toast and pasteboard are shared by all tests in the process. A message or content left
        // here could satisfy a later test's check, so the toast is dismissed and a fresh fake
        // takes the pasteboard's place.
        ToastWindow::dismissForCaptureIfNeeded();
        Pasteboard::setGeneral(std::make_unique<FakePasteboard>());
    }

    // An editor over a patterned 200 x 100 pt capture at twice the points.
    std::unique_ptr<EditWindowController> patterned(QRectF captureRect = QRectF(100, 100, 200, 100))
    {
        // The snapshot covers the whole screen at two pixels per point. A capture at (100, 100) of
        // 200 x 100 points therefore sits at pixel (200, 200) and is 400 x 200 pixels, the very
        // size `quarters` returns, so the pattern is copied without scaling.
        auto s = f.setup(captureRect);
        const QSizeF screen = f.screenSize();
        QImage full((screen * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::white);
        QPainter painter(&full);
        painter.drawImage(
            QRectF(captureRect.topLeft() * 2, captureRect.size() * 2), quarters(captureRect.size(), 2).pixels);
        // Painting has to be finished before the image is handed on.
        painter.end();
        s.preSnapshot = PointImage(full, screen);
        return f.showTools(std::move(s));
    }

    // As a fixture member this outlives the editors created in test bodies, which use its host and
    // its fakes until they are destroyed.
    ToolsFixture f;
    FakePasteboard* pasteboard = nullptr;
};

// --- Hand-offs ---

TEST_F(EditorToolsTest, RecognitionGetsTheCaptureWithoutAnnotationsTurnedAsShown)
{
    auto editor = patterned();
    // Taken before the annotation and the turn, this is the clean reference that the handed-over
    // image is compared with.
    const auto base = editor->canvasView()->resolveBaseImageForEditing();
    ASSERT_TRUE(base);
    // The rectangle must not show up in the image for recognition; if it did, the pixel comparison
    // below would fail.
    addAnnotation(*editor->canvasView(), filledRect(QRectF(10, 10, 50, 50)));
    editor->rotateImage(false);
    editor->performToolbarItem(Item::ocr, false);
    ASSERT_EQ(f.panel.calls.size(), 1u);
    const auto& call = f.panel.calls[0];
    EXPECT_FALSE(call.translate);
    const auto turned = ImageRotations::render(ImageRotation::left, *base);
    EXPECT_EQ(call.image.pointSize, QSizeF(100, 200));
    // QImage's comparison takes the pixel format into account, so both sides are brought to the
    // same one first.
    EXPECT_EQ(call.image.pixels.convertToFormat(QImage::Format_ARGB32),
        turned->pixels.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(call.screen, QGuiApplication::primaryScreen());
    EXPECT_EQ(f.completions.size(), 1u);
    // The editor ends with exactly one completion, and that completion carries no value.
    EXPECT_FALSE(f.completions[0].has_value());
    EXPECT_FALSE(editor->hasCanvas());
}

TEST_F(EditorToolsTest, RecognitionWithoutAnyImageKeepsTheEditorWithAFailureToast)
{
    auto s = f.setup();
    // Without a snapshot there is no base image to hand over. The request must then leave the
    // editor open: no panel call, no completion, and the canvas still in place.
    s.preSnapshot.reset();
    auto editor = f.showTools(std::move(s));
    editor->performToolbarItem(Item::screenshotTranslate, false);
    EXPECT_TRUE(f.panel.calls.empty());
    EXPECT_TRUE(f.completions.empty());
    EXPECT_TRUE(editor->hasCanvas());
    EXPECT_EQ(toast(), text("editorNoImageForRecognition"));
}

TEST_F(EditorToolsTest, UploadClosesTheEditorFirstAndPinOpensAtTheSelectionsOrigin)
{
    auto editor = patterned();
    editor->performToolbarItem(Item::upload, false);
    ASSERT_EQ(f.uploader.uploads.size(), 1u);
    // The fake notes how many completions had arrived when the upload began. One means that the
    // editor had already finished by then.
    EXPECT_EQ(f.uploader.completionsAtUpload[0], 1u);
    EXPECT_EQ(f.uploader.uploads[0].second, QGuiApplication::primaryScreen());
    EXPECT_EQ(f.uploader.uploads[0].first.pointSize, QSizeF(200, 100));

    // Without a usable provider the item shows disabled and does nothing.
    ToolsFixture g;
    g.uploader.provider = false;
    auto noProvider = g.showTools(g.setup());
    EXPECT_FALSE(noProvider->performToolbarItem(Item::upload, false));
    EXPECT_TRUE(g.uploader.uploads.empty());

    // The real pin launcher: the pin at the selection's origin, one history entry.
    ToolsFixture h;
    LivePinLaunching livePins;
    std::vector<PointImage> history;
    PinHandOffs& handOffs = PinWindowManager::shared().handOffs();
    // The hand-offs belong to a manager shared by the whole process, and the replacement below
    // captures the local `history` by reference. The saved copy is put back at the end so that no
    // later pin calls into a variable that is gone.
    const PinHandOffs saved = handOffs;
    handOffs.addToHistory = [&history](const PointImage& image) { history.push_back(image); };
    auto services = h.services();
    services.pins = &livePins;
    auto s = h.setup(QRectF(100, 100, 200, 100));
    auto pinning = std::make_unique<EditWindowController>(std::move(s), services);
    pinning->show();
    // Read before pinning, because performing the item ends the editor.
    const QRectF selection = pinning->selectionViewRect();
    pinning->performToolbarItem(Item::pin, false);
    const auto windows = PinWindowManager::shared().windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->frameInScreen().topLeft(), selection.topLeft());
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(h.completions.size(), 1u);
    windows[0]->closePin();
    // Deletion requested with `deleteLater` normally waits for the event loop. Sending those
    // events here removes the closed window while the replaced hand-offs are still in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    handOffs = saved;
}

// --- QR codes ---

TEST(QRCodeDetectorTest, ReadingOrderAndNormalisedBoxesOnTheCanvas)
{
    // The boxes use fractions of the image with y growing upwards, so reading order starts at the
    // greatest y: 0.75, then 0.605, 0.6 and last 0.1. The input order is mixed on purpose to show
    // that sorting happens.
    std::vector<QRCodeDetection> codes {
        { "low", QRectF(0.1, 0.1, 0.2, 0.2) },
        { "right", QRectF(0.6, 0.6, 0.2, 0.2) },
        { "left", QRectF(0.1, 0.605, 0.2, 0.2) },
        { "top", QRectF(0.4, 0.75, 0.2, 0.2) },
    };
    QRCodeDetector::sortInReadingOrder(codes);
    std::vector<QString> order;
    for (const auto& code : codes) {
        order.push_back(code.payload);
    }
    EXPECT_EQ(order, (std::vector<QString> { "top", "left", "right", "low" }));

    const QRectF canvas(0, 0, 200, 100);
    // Fractions are scaled by the canvas size: x 0.5 of 200 is 100, y 0.5 of 100 is 50, width 0.25
    // of 200 is 50. In the clamped case below, x runs from -0.2 to 0.2 and is cut to 0 to 0.2, 40
    // points wide, while y runs from 0.9 to 1.2 and is cut at 1, leaving 10.
    EXPECT_EQ(QRCodeDetector::canvasRect(QRectF(0.5, 0.5, 0.25, 0.5), canvas), QRectF(100, 50, 50, 50));
    // Out of range edges are clamped, a negative size is standardised first.
    EXPECT_EQ(QRCodeDetector::canvasRect(QRectF(-0.2, 0.9, 0.4, 0.3), canvas), QRectF(0, 90, 40, 10));
    // A box that starts at 0.5 and extends by -0.5 covers 0 to 0.5 on both axes, hence 100 x 50
    // from the origin.
    EXPECT_EQ(QRCodeDetector::canvasRect(QRectF(0.5, 0.5, -0.5, -0.5), canvas), QRectF(0, 0, 100, 50));

    // Buttons keep their centre 36 points inside views larger than a button.
    EXPECT_EQ(QRCodeChoiceOverlayView::buttonCenter(QRectF(0, 0, 10, 10), QSizeF(400, 300)), QPointF(36, 36));
    // The box's centre (395, 295) is pulled back to 400 - 36 and 300 - 36.
    EXPECT_EQ(QRCodeChoiceOverlayView::buttonCenter(QRectF(390, 290, 10, 10), QSizeF(400, 300)), QPointF(364, 264));
    // The rule works per axis. A width of 60 has no room for 36 points on both sides, so x stays
    // at the box's own centre, 5, while y is still moved to 36.
    EXPECT_EQ(QRCodeChoiceOverlayView::buttonCenter(QRectF(0, 0, 10, 10), QSizeF(60, 300)), QPointF(5, 36));
}

TEST_F(EditorToolsTest, NoCodeKeepsTheEditorInANeutralState)
{
    auto editor = patterned();
    EditCanvasView* canvas = editor->canvasView();
    // Two selected annotations and an active pen with its sub-toolbar give the QR item something
    // to reset. The checks at the end tell what is cleared, namely selection, tool and
    // sub-toolbar, from what stays, the annotations themselves.
    addAnnotation(*canvas, filledRect(QRectF(10, 10, 20, 20)), true);
    addAnnotation(*canvas, filledRect(QRectF(40, 10, 20, 20)), true);
    editor->performToolbarItem(Item::pen, false);
    ASSERT_NE(editor->subToolbarView(), nullptr);
    editor->performToolbarItem(Item::qrCode, false);
    // The button is lit as soon as the item is performed, before the result is in, and goes dark
    // again once the search has ended without a code.
    EXPECT_TRUE(editor->toolbarView()->button(Item::qrCode)->isSelected());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return toast() == text("qrCodeNotFound"); }));
    EXPECT_EQ(f.detector->calls, 1);
    EXPECT_TRUE(editor->hasCanvas());
    EXPECT_TRUE(f.completions.empty());
    EXPECT_EQ(canvas->annotations().size(), 2u);
    EXPECT_TRUE(canvas->selectedIndexes().empty());
    EXPECT_EQ(editor->activeTool(), EditTool::none);
    EXPECT_EQ(editor->subToolbarView(), nullptr);
    EXPECT_FALSE(editor->toolbarView()->button(Item::qrCode)->isSelected());
}

TEST_F(EditorToolsTest, OneCodeIsCopiedAsTextAndEndsTheEditor)
{
    f.detector->codes = { { QStringLiteral("https://example.invalid/a?b=c"), QRectF(0.2, 0.2, 0.3, 0.3) } };
    auto editor = patterned();
    editor->performToolbarItem(Item::qrCode, false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !f.completions.empty(); }));
    EXPECT_EQ(pasteboard->string(), QStringLiteral("https://example.invalid/a?b=c"));
    // Even though the payload is a link, plain text is the only type written, so other
    // applications receive it as text.
    EXPECT_EQ(pasteboard->types(), QStringList { PasteboardType::plainText });
    EXPECT_EQ(toast(), text("qrCodeCopied"));
    EXPECT_EQ(f.focusReturns, 1);
    EXPECT_FALSE(editor->hasCanvas());
}

TEST_F(EditorToolsTest, SeveralCodesGetButtonsOnThemAlsoAfterAQuarterTurn)
{
    // One code in the capture's top-left corner, one in its lower right half.
    f.detector->codes = {
        { QStringLiteral("second"), QRectF(0.6, 0.1, 0.2, 0.3) },
        { QStringLiteral("first"), QRectF(0.0, 0.7, 0.1, 0.3) },
    };
    auto editor = patterned(QRectF(200, 150, 400, 200));
    // The turn happens before the search, so the 400 x 200 capture is shown as 200 x 400 and the
    // code boxes have to be turned with it.
    editor->rotateImage(false);
    editor->performToolbarItem(Item::qrCode, false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->qrCodeOverlayView() != nullptr; }));
    QRCodeChoiceOverlayView* overlay = editor->qrCodeOverlayView();
    ASSERT_EQ(overlay->choices().size(), 2u);
    // The detector listed "second" before this one. The overlay holds the codes in reading order,
    // where the box higher up in the capture comes first.
    EXPECT_EQ(overlay->choices()[0].payload, QStringLiteral("first"));
    EXPECT_TRUE(editor->toolbarView()->button(Item::qrCode)->isSelected());
    // Turned a quarter to the left, the capture's top-left corner is now its
    // bottom-left one: the first code's anchor lies in the selection's lower left.
    const QRectF selection = editor->selectionViewRect();
    const QPointF first = overlay->choices()[0].anchorRect.center();
    EXPECT_LT(first.x() - selection.x(), selection.width() * 0.5);
    EXPECT_LT(first.y() - selection.y(), selection.height() * 0.2);
    // A left turn takes a point (x, y), with y upwards, to (1 - y, x). This code's centre (0.7,
    // 0.25) moves to (0.75, 0.7), the upper right part. The first code's centre (0.05, 0.85) moves
    // to (0.15, 0.05), which is why its height is checked against 0.2.
    const QPointF second = overlay->choices()[1].anchorRect.center();
    EXPECT_GT(second.x() - selection.x(), selection.width() * 0.5);
    EXPECT_GT(second.y() - selection.y(), selection.height() * 0.5);

    // A new layout of the selection removes the choices.
    editor->updateLayout(editor->selectionViewRect(), editor->selectionViewRect(), QRectF(200, 150, 200, 400));
    EXPECT_EQ(editor->qrCodeOverlayView(), nullptr);
    EXPECT_FALSE(editor->toolbarView()->button(Item::qrCode)->isSelected());
    editor->performToolbarItem(Item::qrCode, false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->qrCodeOverlayView() != nullptr; }));
    // The earlier overlay was removed by the layout change, so the pointer must be fetched again
    // before it is compared below.
    overlay = editor->qrCodeOverlayView();

    // Clicking between the buttons reaches the editor beneath.
    const QPoint between = YUpGeometry::viewToWidget((first + second) / 2, f.host.height()).toPoint();
    EXPECT_NE(f.host.childAt(between), overlay);
    // A tool choice removes the choices; a late result of a dismissed run does nothing.
    editor->performToolbarItem(Item::qrCode, false);
    editor->performToolbarItem(Item::rectangle, false);
    QCoreApplication::processEvents();
    // Runs one and two produced the overlays above. The third count proves that the dismissed run
    // did reach the detector, so its result really is late and not merely absent.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.detector->calls == 3; }));
    // That nothing happens cannot be waited for, so the late result gets a short time to arrive
    // before the overlay is checked.
    QTest::qWait(50);
    EXPECT_EQ(editor->qrCodeOverlayView(), nullptr);

    editor->performToolbarItem(Item::qrCode, false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->qrCodeOverlayView() != nullptr; }));
    // Buttons and choices share their order, so button 1 copies the payload of choice 1. Choosing
    // a code ends the editor just as a single found code does.
    editor->qrCodeOverlayView()->choiceButtons()[1]->click();
    EXPECT_EQ(pasteboard->string(), QStringLiteral("second"));
    EXPECT_FALSE(editor->hasCanvas());
}

// --- Emoji ---

TEST_F(EditorToolsTest, PickedEmojiIsPromotedOnceAndOneChoiceStampsOnce)
{
    const auto& defaults = EditWindowController::defaultRecentEmojiChoices();
    EXPECT_EQ(EditWindowController::recentEmojiChoices({}), defaults);
    // A recent emoji goes to the front and the first nine defaults follow it, which makes ten in
    // all.
    const QStringList withOne = EditWindowController::recentEmojiChoices({ QStringLiteral("🤖") });
    EXPECT_EQ(withOne, QStringList { QStringLiteral("🤖") } + defaults.mid(0, 9));

    auto editor = patterned();
    editor->performToolbarItem(Item::emoji, false);
    auto* bar = qobject_cast<EmojiSubToolbar*>(editor->subToolbarView());
    ASSERT_NE(bar, nullptr);
    editor->showEmojiPicker(bar->moreButton(), bar);
    ASSERT_NE(editor->emojiPopover(), nullptr);
    editor->selectEmoji(QStringLiteral("🔥"), bar, true);
    // This pick leaves the bar in its default order and stores nothing. The next pick, in
    // contrast, is moved to the front and written to the settings.
    EXPECT_FALSE(f.defaults.db().stringArrayForKey(QStringLiteral("recentEmojis")).has_value());
    EXPECT_EQ(bar->emojis(), defaults);
    // The popover goes away some time after the pick, not within the call, so the test has to wait
    // for it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->emojiPopover() == nullptr; }));

    editor->selectEmoji(QStringLiteral("🤖"), bar, true);
    EXPECT_EQ(bar->emojis(), withOne);
    EXPECT_EQ(f.defaults.db().stringArrayForKey(QStringLiteral("recentEmojis")), withOne);
    EXPECT_EQ(bar->selectedEmoji(), QStringLiteral("🤖"));
    EXPECT_EQ(editor->canvasView()->currentEmoji(), QStringLiteral("🤖"));

    // The canvas's stamp: the choice is used up.
    editor->canvasView()->onEmojiStamped();
    // The choice is held in three places, the canvas, the current style and the bar's highlight,
    // and one stamp must clear them together.
    EXPECT_FALSE(editor->canvasView()->currentEmoji().has_value());
    EXPECT_FALSE(editor->currentStyle().emoji.has_value());
    EXPECT_FALSE(bar->selectedEmoji().has_value());
}

// --- Rotation ---

TEST(RotatedImageLayoutTest, ScaleHeightLimitAndStayingOnTheScreen)
{
    const QRectF visible(0, 0, 1440, 900);
    // `bounds` is the size before the turn, `shown` the size on screen after turning, scaling and
    // limiting. A quarter turn swaps the sides, so 600 x 1200 is 1200 wide before scaling; upside
    // down keeps them.
    struct Case {
        QSizeF bounds;
        ImageRotation rotation;
        double scale;
        QSizeF shown;
    };
    // 1008 is 0.7 of the visible width of 1440, and 0.84 x 600 gives the 504. The last case turns
    // to 400 x 1000; its height is cut to 900 - 120 = 780 while the scale stays 1, so the shown
    // area is smaller than the image.
    const Case cases[] = {
        // Turned 1200 wide: floor(1008) / 1200.
        { QSizeF(600, 1200), ImageRotation::left, 0.84, QSizeF(1008, 504) },
        { QSizeF(300, 600), ImageRotation::right, 1, QSizeF(600, 300) },
        { QSizeF(1200, 600), ImageRotation::upsideDown, 0.84, QSizeF(1008, 504) },
        // Taller than the screen less 120: full width, limited height.
        { QSizeF(1000, 400), ImageRotation::left, 1, QSizeF(400, 780) },
    };
    for (const Case& c : cases) {
        const auto result = RotatedImageLayout::layout(c.bounds, c.rotation, visible, QRectF(600, 400, 100, 100));
        ASSERT_TRUE(result);
        EXPECT_DOUBLE_EQ(result->scale, c.scale);
        EXPECT_EQ(result->selectionViewRect.size(), c.shown);
    }
    // A selection at the edge is pushed back inside.
    const auto edge
        = RotatedImageLayout::layout(QSizeF(300, 600), ImageRotation::left, visible, QRectF(1400, 0, 40, 40));
    // The turned 300 x 600 image is 600 wide, so 840 is the furthest right it can start without
    // leaving the screen.
    EXPECT_EQ(edge->selectionViewRect.topLeft(), QPointF(1440 - 600, 0));
    // Bounds with an empty side give no layout at all instead of a division by zero.
    EXPECT_FALSE(RotatedImageLayout::layout(QSizeF(0, 10), ImageRotation::left, visible, QRectF()));
}

TEST_F(EditorToolsTest, AnnotationsKeepTheirPixelsThroughTurnsAndUndo)
{
    auto editor = patterned();
    addAnnotation(*editor->canvasView(), filledRect(QRectF(20, 10, 40, 30)));
    const auto before = editor->currentCompositeImage();
    ASSERT_TRUE(before);
    editor->rotateImage(false);
    const auto turned = editor->currentCompositeImage();
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pointSize, QSizeF(100, 200));
    // Turning the finished composite must give the same pixels as composing after the turn. This
    // holds only if base image and annotation are turned together and nothing is resampled.
    EXPECT_EQ(turned->pixels.convertToFormat(QImage::Format_ARGB32),
        ImageRotations::render(ImageRotation::left, *before)->pixels.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(f.host.selectionSizeLabelOverride(), QStringLiteral("100 x 200"));
    // A single undo on the canvas takes back the whole turn, annotation included, and the
    // composite matches the first one pixel for pixel.
    editor->canvasView()->undo();
    const auto back = editor->currentCompositeImage();
    EXPECT_EQ(
        back->pixels.convertToFormat(QImage::Format_ARGB32), before->pixels.convertToFormat(QImage::Format_ARGB32));
}

// --- Beautify ---

TEST_F(EditorToolsTest, FirstBeautifyShowsTheFirstPresetAndAShadowDragWritesOnceAtItsEnd)
{
    auto editor = patterned();
    editor->performToolbarItem(Item::beautify, false);
    ASSERT_TRUE(editor->isBeautifyActive());
    // Nothing was chosen before, so the first preset is used. Opening also stores its ID and the
    // enabled flag, and the shadow starts at 24 with a corner radius of 12.
    EXPECT_EQ(editor->currentBeautifyPreset(), BeautifyPreset::primaryPresets().front());
    EXPECT_EQ(editor->currentBeautifyShadowSize(), 24);
    EXPECT_EQ(f.defaults.db().stringForKey(QStringLiteral("lastBeautifyPresetID")),
        BeautifyPreset::primaryPresets().front().id);
    EXPECT_EQ(editor->canvasView()->beautifyCornerRadius(), 12);
    EXPECT_TRUE(f.defaults.db().boolForKey(QStringLiteral("lastBeautifyEnabled")));

    BeautifySubToolbar* bar = editor->beautifySubToolbarView();
    ASSERT_NE(bar, nullptr);
    HUDSlider* slider = bar->shadowSizeSlider();
    const QRect toolbarBefore = editor->toolbarView()->geometry();
    const QRectF track = slider->trackRect();
    // The slider runs from 6 to 60, a span of 54, so a value v lies at (v - 6) / 54 of the track.
    // 40 is at 34 / 54, about 63 percent from the left.
    const double at40 = track.left() + track.width() * (40.0 - 6) / 54;
    // The events are sent directly and handled before the call returns, so the checks can follow
    // at once. As in Qt's own events, a release names the left button but reports no button as
    // still held.
    const auto send = [&](QEvent::Type type, double x) {
        const QPointF p(x, slider->height() / 2.0);
        QMouseEvent event(type, p, slider->mapToGlobal(p), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    send(QEvent::MouseButtonPress, track.left() + track.width() * (30.0 - 6) / 54);
    send(QEvent::MouseMove, at40);
    EXPECT_NEAR(editor->currentBeautifyShadowSize(), 40, 1e-6);
    // The editor read (and so stored) 24 when it opened; the drag writes nothing yet.
    EXPECT_EQ(f.defaults.db().doubleForKey(QStringLiteral("lastBeautifyShadowSize")), 24);
    // The toolbar must stay where it is while the shadow changes, so that the slider does not slip
    // away from under the pointer in the middle of a drag.
    EXPECT_EQ(editor->toolbarView()->geometry(), toolbarBefore);
    send(QEvent::MouseButtonRelease, at40);
    EXPECT_NEAR(f.defaults.db().doubleForKey(QStringLiteral("lastBeautifyShadowSize")), 40, 1e-6);

    // The picker: a picked preset goes first among the gradients.
    EXPECT_EQ(BeautifyPresetPickerView::preferredSize(16), QSize(318, 156));
    EXPECT_EQ(BeautifyPresetPickerView::preferredSize(3), QSize(318, 68));
    editor->showBeautifyPresetPicker(bar->moreButton(), bar);
    ASSERT_NE(editor->beautifyPresetPopover(), nullptr);
    auto* picker = editor->beautifyPresetPopover()->findChild<BeautifyPresetPickerView*>();
    ASSERT_NE(picker, nullptr);
    // Held as a copy, so the comparisons after the choice do not depend on the picker or its list
    // still being there.
    const BeautifyPreset picked = picker->presets().back();
    picker->onPresetSelected(picked);
    // On the bar two other entries come before the gradients, so the picked one is at index 2,
    // although it is first in the stored list.
    EXPECT_EQ(bar->presets()[2].id, picked.id);
    EXPECT_EQ(f.defaults.db().stringArrayForKey(QStringLiteral("beautifyToolbarPresetIDs"))->front(), picked.id);
    EXPECT_EQ(editor->currentBeautifyPreset()->id, picked.id);
    EXPECT_FALSE(bar->moreButton()->isActive());
    EXPECT_TRUE(bar->swatchButtons()[2]->isSelected());

    // Performing the item again switches beautify off, removes its bar and stores the disabled
    // flag.
    editor->performToolbarItem(Item::beautify, false);
    EXPECT_FALSE(editor->isBeautifyActive());
    EXPECT_EQ(editor->beautifySubToolbarView(), nullptr);
    EXPECT_FALSE(f.defaults.db().boolForKey(QStringLiteral("lastBeautifyEnabled")));
}

TEST_F(EditorToolsTest, AParkedEditWithAPresetThatIsGoneComesBackWithTheDefaultAndItsShadow)
{
    auto editor = patterned();
    editor->activateBeautify();
    editor->applyBeautifyShadowSize(100);
    // 100 is above the slider's range and is limited to its upper end of 60.
    EXPECT_EQ(editor->currentBeautifyShadowSize(), 60);
    const auto parked = editor->restorableState();
    // The parked state comes back as a base type. The cast reaches the editor's concrete state,
    // and the copy lets the test alter it without touching the parked object.
    auto state = *dynamic_cast<const EditorParkedState*>(parked.get());
    state.beautifyState.presetID = QStringLiteral("no-such-preset");
    state.beautifyState.shadowSize = 33;
    // Beautify is turned off first, so that finding it active afterwards can only come from the
    // restored state.
    editor->deactivateBeautify();
    editor->restoreState(state);
    EXPECT_TRUE(editor->isBeautifyActive());
    // An unknown preset ID falls back to the default preset, but the rest of the parked state
    // still counts: the shadow is 33, not the starting 24.
    EXPECT_EQ(editor->currentBeautifyPreset(), BeautifyPreset::defaultPreset());
    EXPECT_EQ(editor->currentBeautifyShadowSize(), 33);
    ASSERT_NE(editor->beautifySubToolbarView(), nullptr);

    // Restoring works in the other direction as well: an inactive state closes beautify and its
    // bar in an editor that has them open.
    state.beautifyState.isActive = false;
    editor->restoreState(state);
    EXPECT_FALSE(editor->isBeautifyActive());
    EXPECT_EQ(editor->beautifySubToolbarView(), nullptr);
}

// --- Selection chrome ---

struct RecordingDelegate final : SelectionViewDelegate {
    // One rectangle per completed selection, so a test can check both how often a drag ended and
    // with what result. The other callbacks are empty because nothing here depends on them.
    std::vector<QRectF> completed;
    void selectionDidStart(SelectionStartReason) override { }
    void selectionDidChange(const QRectF&, SelectionView*) override { }
    void selectionDidComplete(const QRectF& rect, SelectionView*, bool, std::optional<quint32>) override
    {
        completed.push_back(rect);
    }
    void selectionDidHoverWindow(const std::optional<DetectedWindow>&) override { }
    void selectionDidDoubleClickInsideSelection(SelectionView*) override { }
    void selectionMaskDidDoubleClick(SelectionView*) override { }
};

TEST_F(EditorToolsTest, HandlesTakeTwelvePointSquaresAndADragEndsOnce)
{
    RecordingDelegate delegate;
    f.host.setDelegate(&delegate);
    auto editor = patterned(QRectF(200, 150, 400, 200));
    SelectionChromeOverlay* chrome = editor->selectionChrome();
    ASSERT_NE(chrome, nullptr);
    EXPECT_TRUE(chrome->isActiveAndVisible());
    const QRectF selection = editor->selectionViewRect();
    const QPointF rightCentre(selection.x() + selection.width(), selection.center().y());
    // Selection rectangles have y growing upwards while Qt widgets count from the top, so the
    // point is flipped with the host's height before widgets are looked up.
    const QPointF widget = YUpGeometry::viewToWidget(rightCentre, f.host.height());
    QWidget* at5 = f.host.childAt((widget + QPointF(5, 0)).toPoint());
    ASSERT_NE(qobject_cast<SelectionChromeHandle*>(at5), nullptr);
    EXPECT_EQ(qobject_cast<SelectionChromeHandle*>(at5)->position(), SelectionView::HandlePosition::rightCenter);
    // A 12 point square centred on the edge reaches 6 points to each side. At 5 points the handle
    // is hit; at 7 points, outside or inside, it is not.
    EXPECT_EQ(qobject_cast<SelectionChromeHandle*>(f.host.childAt((widget + QPointF(7, 0)).toPoint())), nullptr);
    EXPECT_EQ(qobject_cast<SelectionChromeHandle*>(f.host.childAt((widget - QPointF(7, 0)).toPoint())), nullptr);

    const auto send = [&](QEvent::Type type, QPointF hostWidgetPoint) {
        // The handle's local coordinates are worked out anew for each event, since the handle may
        // move along with the edge it drags.
        const QPointF local = at5->mapFrom(&f.host, hostWidgetPoint);
        QMouseEvent event(type, local, at5->mapToGlobal(local), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(at5, &event);
    };
    send(QEvent::MouseButtonPress, widget + QPointF(5, 0));
    send(QEvent::MouseMove, widget + QPointF(45, 0));
    send(QEvent::MouseButtonRelease, widget + QPointF(45, 0));
    ASSERT_EQ(delegate.completed.size(), 1u);
    // The dragged edge follows the pointer, which pressed 5 points outside it.
    EXPECT_EQ(delegate.completed[0].width(), 445);
    // A release without a press before it must not report a second completion.
    send(QEvent::MouseButtonRelease, widget);
    EXPECT_EQ(delegate.completed.size(), 1u);
    // The host lives in the fixture and the delegate only in this test, so the pointer is
    // withdrawn before the delegate is destroyed.
    f.host.setDelegate(nullptr);

    // Sizes are rounded to whole points: 1279.5 gives 1280 and 720.4 gives 720. An empty side
    // yields no label here, whereas the crop label below never drops under 1, so 0.3 reads as 1.
    EXPECT_EQ(EditWindowController::sizeLabelText(QSizeF(1279.5, 720.4)), QStringLiteral("1280 x 720"));
    EXPECT_FALSE(EditWindowController::sizeLabelText(QSizeF(0, 720)).has_value());
    EXPECT_EQ(EditWindowController::cropSizeLabelText(QSizeF(0.3, 10)), QStringLiteral("1 x 10"));
}

// --- Inserted images ---

TEST_F(EditorToolsTest, InsertedFilesAreDecodedAtOnePointPerPixelAndBombsInsertNothing)
{
    QTemporaryDir dir;
    // The file object is closed when the lambda returns, so the bytes are on disk before the path
    // is used.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QImage retina = filled(200, 100, Qt::blue);
    // PNG stores its density in dots per metre: 144 / 0.0254 is about 5669.3, rounded to 5669.
    // Were this density honoured, the image would measure 100 x 50 points; the expected 200 x 100
    // shows that it is ignored.
    retina.setDotsPerMeterX(int(144 / 0.0254 + 0.5));
    retina.setDotsPerMeterY(int(144 / 0.0254 + 0.5));
    const QString dpi = write("retina.png", encoded(retina, "PNG"));
    const QString bomb = write("bomb.png", pngHeaderClaiming(100000, 100000));
    const QString fifo = dir.filePath("pipe.png");
    // Opening a named pipe for reading normally blocks until somebody writes to it. Nobody does
    // here, so an insertion that simply opened the path would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    auto editor = patterned(QRectF(100, 100, 600, 400));
    editor->performToolbarItem(Item::pen, false);
    EditCanvasView* canvas = editor->canvasView();
    // The three unusable paths go first and the good file last, so the single annotation at the
    // end shows that the failures neither inserted anything nor blocked the later request.
    for (const QString& path : { bomb, fifo, dir.filePath("missing.png") }) {
        editor->insertImageFile(path);
    }
    editor->insertImageFile(dpi);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !canvas->annotations().empty(); }));
    // The extra wait gives an unwanted insertion from the other paths time to appear before the
    // exact count is checked.
    QTest::qWait(100);
    ASSERT_EQ(canvas->annotations().size(), 1u);
    const auto* image = dynamic_cast<const ImageAnnotation*>(canvas->annotations()[0].get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image.pointSize, QSizeF(200, 100));
    EXPECT_EQ(image->rect.size(), QSizeF(200, 100));
    // The pen was active before; inserting an image puts the tool back to none.
    EXPECT_EQ(editor->activeTool(), EditTool::none);

    // Text on the clipboard: nothing to insert.
    pasteboard->write({ { PasteboardType::plainText, "words" } });
    editor->insertImageFromClipboard();
    EXPECT_EQ(toast(), text("insertImageNoClipboardImage"));
    EXPECT_EQ(canvas->annotations().size(), 1u);
}

TEST_F(EditorToolsTest, ClipboardImagesDecodeOffTheMainThreadAndOversizedOnesAreRefused)
{
    auto editor = patterned(QRectF(100, 100, 600, 400));
    EditCanvasView* canvas = editor->canvasView();

    // More pixels than outside images may have: refused at its header, with a toast.
    pasteboard->write({ { PasteboardType::png, pngHeaderClaiming(20000, 20000) } });
    editor->insertImageFromClipboard();
    // The refusal arrives later than the call, so the toast is waited for. 20000 x 20000 is 400
    // million pixels, while the 144 million of the image used further down are accepted.
    ASSERT_TRUE(TestSupport::waitUntil([] { return toast() == text("insertImageTooLarge"); }));
    EXPECT_TRUE(canvas->annotations().empty());

    // A large image within the limits is decoded while the editor goes on:
    // its main thread spends a small part of what the decode costs.
    const QByteArray large = interlacedBlackPng(kLargeSide, kLargeSide);
    // The cost is measured on this machine as processor time of the current thread, so the limit
    // below adapts to its speed and leaves out time spent merely waiting.
    const double decodeCpuMs
        = TestSupport::threadCpuMsOf([&] { EXPECT_TRUE(UntrustedImageInput::decodeImage(large)); });
    pasteboard->write({ { PasteboardType::png, large } });
    {
        const double cpuBefore = TestSupport::threadCpuMs();
        editor->insertImageFromClipboard();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !canvas->annotations().empty(); }, 60000));
        // Decoding on the main thread would cost at least the full measured time. Half of it
        // leaves room for the waiting loop and for inserting the finished image.
        EXPECT_LT(TestSupport::threadCpuMs() - cpuBefore, decodeCpuMs / 2);
    }
    const auto* inserted = dynamic_cast<const ImageAnnotation*>(canvas->annotations().back().get());
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->image.pixels.size(), QSize(kLargeSide, kLargeSide));

    // A newer request replaces one still decoding, even one that finds nothing.
    const auto settle = [] {
        // Waiting for the pool only ends the decoding. The results still have to reach the main
        // thread, so posted events are delivered afterwards; without that, the counts below could
        // be taken too early.
        EXPECT_TRUE(backgroundTaskPool().waitForDone(60000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    // The clipboard still holds the large image, so this starts a slow decode which the request
    // for the small image then overtakes.
    editor->insertImageFromClipboard();
    pasteboard->write({ { PasteboardType::png, encoded(filled(30, 20, Qt::green), "PNG") } });
    editor->insertImageFromClipboard();
    settle();
    // The first large image plus the small one. A third annotation would mean that the replaced
    // decode had still delivered its result.
    ASSERT_EQ(canvas->annotations().size(), 2u);
    inserted = dynamic_cast<const ImageAnnotation*>(canvas->annotations().back().get());
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->image.pixels.size(), QSize(30, 20));

    // This begins decoding the small image. The following request finds only text and shows its
    // toast, yet it cancels the earlier one all the same, so the count stays at two.
    editor->insertImageFromClipboard();
    pasteboard->write({ { PasteboardType::plainText, "words" } });
    editor->insertImageFromClipboard();
    EXPECT_EQ(toast(), text("insertImageNoClipboardImage"));
    settle();
    EXPECT_EQ(canvas->annotations().size(), 2u);
}

} // namespace
