/*
 * Checks what the canvas remembers from one action to the next: styles from the stored settings,
 * the active tool, undo history, saved state, and the hover preview and cursor. Several tests
 * switch tools while the mouse button is still down, because leaving a tool has to finish or drop
 * the gesture in progress. The settings test writes to a store shared by the whole process and
 * therefore cleans up after itself.
 */
#include "Editor/Canvas/CanvasTestSupport.h"

#include "Editor/Annotations/EllipseAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Platform/UserDefaults.h"
#include "Utilities/EditorStyleDefaults.h"

#include <QCursor>

namespace {

AnnotationPtr rect(QRectF r)
{
    return std::make_shared<RectAnnotation>(
        r, Qt::red, 4, ShapeFillMode::opaque, ShapeStrokeStyle::standard, RoughShapeStyle());
}

// Removes the listed keys when it goes out of scope, also when a failed assertion leaves the test
// early. Values left behind would change the canvases of later tests, so a key newly written by a
// test belongs in this list.
class StoredSettings {
public:
    ~StoredSettings()
    {
        for (const char* key :
            { "mosaicBlockSize", "lastArrowStyle", "lastEditorColorHex", "lastMarkerColorHex", "lastTextStroke" }) {
            UserDefaults::standard().remove(QString::fromLatin1(key));
        }
    }
};

} // namespace

using CanvasStateTest = CanvasFixture;

TEST_F(CanvasStateTest, StylesComeFromTheSettingsWithTheirFallbacks)
{
    // Needs a name: an unnamed temporary would be destroyed at once, before anything is stored.
    const StoredSettings cleanup;
    auto& defaults = UserDefaults::standard();
    // Zero and negative values count as unset and give 12. Positive ones are held between 4 and
    // 48, so 2 becomes 4, 60 becomes 48, and 10 stays.
    for (const auto& [stored, expected] :
        { std::pair { 0.0, 12.0 }, { -5.0, 12.0 }, { 2.0, 4.0 }, { 60.0, 48.0 }, { 10.0, 10.0 } }) {
        defaults.setDouble(QStringLiteral("mosaicBlockSize"), stored);
        EXPECT_EQ(EditCanvasView(QSizeF(10, 10)).currentMosaicBlockSize(), expected) << stored;
    }
    defaults.setString(QStringLiteral("lastArrowStyle"), QStringLiteral("zigzag"));
    defaults.setString(QStringLiteral("lastEditorColorHex"), QStringLiteral("not a colour"));
    defaults.setString(QStringLiteral("lastMarkerColorHex"), QStringLiteral("#12"));
    defaults.setBool(QStringLiteral("lastTextStroke"), true);
    // Built after the unusable values are stored. An unknown arrow style gives tapered, and
    // unreadable colours give palette entry 0 for drawing and entry 3 for the marker.
    const EditCanvasView fallback(QSizeF(10, 10));
    EXPECT_EQ(fallback.currentArrowStyle(), ArrowStyle::tapered);
    EXPECT_EQ(fallback.currentColor(), EditorStyleDefaults::paletteColors()[0]);
    EXPECT_EQ(fallback.currentMarkerColor(), EditorStyleDefaults::paletteColors()[3]);
    EXPECT_TRUE(fallback.currentTextStroke());
    defaults.setString(QStringLiteral("lastArrowStyle"), QStringLiteral("dotTail"));
    // A known name is taken over, which shows that the key is really read and that tapered above
    // was the fallback.
    EXPECT_EQ(EditCanvasView(QSizeF(10, 10)).currentArrowStyle(), ArrowStyle::dotTail);
}

TEST_F(CanvasStateTest, LeavingTheEraserKeepsItsStepOnlyWhenItDeleted)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(10, 10, 20, 20)) });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    canvas->setActiveTool(EditTool::eraser);
    EXPECT_TRUE(canvas->selectedIndexes().empty()) << "the eraser empties the selection";
    // This stroke stays clear of the box at 10..30, so the tool change in mid-drag has nothing to
    // record and must drop the snapshot.
    press(QPointF(100, 100));
    move(QPointF(120, 120));
    canvas->setActiveTool(EditTool::pen);
    EXPECT_FALSE(EditCanvasViewTestAccess::hasPendingSnapshot(*canvas));
    release(QPointF(120, 120));

    canvas->setActiveTool(EditTool::eraser);
    // This one sweeps through the box, so the same kind of interruption must keep the undo step.
    press(QPointF(5, 20));
    move(QPointF(40, 20));
    canvas->setActiveTool(EditTool::none);
    EXPECT_TRUE(canvas->annotations().empty());
    EXPECT_TRUE(canvas->canUndo());
}

TEST_F(CanvasStateTest, RestoringAParkedStateBringsBackContentHistoryAndScale)
{
    canvas->setActiveTool(EditTool::rectangle);
    dragFrom(QPointF(10, 10), QPointF(60, 60));
    canvas->setPresentationScale(0.5);
    // The turn is a second undo step after the drawn rectangle, and the one that the undo at the
    // end takes back.
    canvas->rotateImage(true);
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    const EditCanvasView::RestorableState parked = canvas->restorableState();

    // A different size, so the 400 x 300 bounds checked below can only come from the restored
    // state.
    makeCanvas(QSizeF(100, 100));
    historyReports.clear();
    canvas->restoreState(parked);
    EXPECT_EQ(canvas->annotations().size(), 1u);
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 0 }));
    EXPECT_EQ(canvas->boundsSize(), QSizeF(400, 300));
    EXPECT_EQ(canvas->imageRotation(), ImageRotation::right);
    // The turned canvas is 300 x 400, and the scale of 0.5 makes the widget 150 x 200.
    EXPECT_EQ(canvas->size(), QSize(150, 200));
    ASSERT_EQ(historyReports.size(), 1u);
    EXPECT_EQ(historyReports[0], std::make_pair(true, false));
    EXPECT_TRUE(canvas->undo());
    EXPECT_EQ(canvas->imageRotation(), ImageRotation::none);
}

TEST_F(CanvasStateTest, DoubleClickOnEmptyCanvasUndoesTheFirstClickAndConfirms)
{
    canvas->setActiveTool(EditTool::numbered);
    // Called before the press, so the baseline it records is the state without the badge.
    EXPECT_FALSE(canvas->handlePotentialConfirmDoubleClick(1, QPointF(100, 100)));
    press(QPointF(100, 100));
    release(QPointF(100, 100));
    ASSERT_EQ(canvas->annotations().size(), 1u) << "the first click placed a badge";
    // The second click returns to that baseline. Both the badge and its undo step disappear, and
    // the baseline is used up.
    EXPECT_TRUE(canvas->handlePotentialConfirmDoubleClick(2, QPointF(100, 100)));
    EXPECT_TRUE(canvas->annotations().empty());
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_FALSE(canvas->handlePotentialConfirmDoubleClick(2, QPointF(100, 100))) << "no baseline any more";

    EditCanvasViewTestAccess::setAnnotations(
        *canvas, { std::make_shared<TextAnnotation>(QStringLiteral("text"), QPointF(200, 200), Qt::red, 20) });
    const QPointF onText = canvas->annotations()[0]->boundingRect().center();
    // Over an annotation neither click confirms, so a double click there stays free for the
    // annotation.
    EXPECT_FALSE(canvas->handlePotentialConfirmDoubleClick(1, onText));
    EXPECT_FALSE(canvas->handlePotentialConfirmDoubleClick(2, onText));
}

TEST_F(CanvasStateTest, ToolSwitchesKeepTheRoughSeedOnlyBetweenRectangleAndEllipse)
{
    canvas->setActiveTool(EditTool::rectangle);
    press(QPointF(10, 10));
    move(QPointF(60, 60));
    // Read while the button is still down, since the seed belongs to the shape being previewed.
    const auto seed = EditCanvasViewTestAccess::shapeRoughSeed(*canvas);
    ASSERT_TRUE(seed.has_value());
    EXPECT_NE(*seed, 0u);
    canvas->setActiveTool(EditTool::ellipse);
    // The switch in mid-drag keeps the seed, and the release then creates an ellipse, the tool
    // active at that moment.
    EXPECT_EQ(EditCanvasViewTestAccess::shapeRoughSeed(*canvas), seed);
    release(QPointF(60, 60));
    const auto& ellipse = static_cast<const EllipseAnnotation&>(*canvas->annotations()[0]);
    EXPECT_EQ(ellipse.roughStyle.seed, *seed) << "the preview's wobble is the result's";

    // Starts another shape, so that the switch to a tool without a rough outline happens in
    // mid-gesture and has a seed to discard.
    press(QPointF(100, 100));
    canvas->setActiveTool(EditTool::arrow);
    EXPECT_FALSE(EditCanvasViewTestAccess::shapeRoughSeed(*canvas).has_value());
    release(QPointF(100, 100));
}

TEST_F(CanvasStateTest, DraggingAnUnattachedMagnifierFixesItsSourceAtTheOldCentre)
{
    // No source centre is given, so the lens is not yet tied to a place. Moving it by 50 pins the
    // source to (100, 100), where it stood before.
    EditCanvasViewTestAccess::setAnnotations(
        *canvas, { std::make_shared<MagnifierAnnotation>(QPointF(100, 100), 30, Qt::red, 3, 2, PointImage()) });
    dragFrom(QPointF(100, 100), QPointF(150, 100));
    const auto& lens = static_cast<const MagnifierAnnotation&>(*canvas->annotations()[0]);
    EXPECT_EQ(lens.center, QPointF(150, 100));
    EXPECT_EQ(lens.sourceCenter, QPointF(100, 100));
}

TEST_F(CanvasStateTest, MarkerPreviewIsNarrowAndTallAndHidesOverAnnotations)
{
    // The preview is centred on the pointer: 8 x 30 around (100, 100) starts at (96, 85), and 6 x
    // 6 starts at (97, 97).
    EXPECT_EQ(EditCanvasViewTestAccess::markerPreviewRect(*canvas, QPointF(100, 100), 5), QRectF(96, 85, 8, 30));
    EXPECT_EQ(EditCanvasViewTestAccess::markerPreviewRect(*canvas, QPointF(100, 100), 1), QRectF(97, 97, 6, 6));
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(200, 200, 40, 40)) });
    canvas->setActiveTool(EditTool::marker);
    hover(QPointF(100, 100));
    EXPECT_EQ(EditCanvasViewTestAccess::markerPreviewPoint(*canvas), QPointF(100, 100));
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
    // The middle of the box. The marker would grab the annotation here, not draw, so the preview
    // goes and the hand appears.
    hover(QPointF(220, 220));
    EXPECT_FALSE(EditCanvasViewTestAccess::markerPreviewPoint(*canvas).has_value());
    EXPECT_EQ(canvas->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(CanvasStateTest, CursorsFollowTheToolAndTheChromeUnderThePointer)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(100, 100, 100, 50)) });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    hover(QPointF(200, 125)); // the right anchor
    EXPECT_EQ(canvas->cursor().shape(), Qt::SizeHorCursor);
    // With y counting upward the top edge is at 150, so this is the top-left corner and takes the
    // diagonal that falls to the right.
    hover(QPointF(100, 150)); // top-left
    EXPECT_EQ(canvas->cursor().shape(), Qt::SizeFDiagCursor);
    // The handle sits above the middle of the top edge, 28 points up at y = 178.
    hover(QPointF(150, 150 + 6 + 22)); // the rotation handle
    EXPECT_EQ(canvas->cursor().shape(), Qt::OpenHandCursor);
    hover(QPointF(212 + 11, 156 - 11)); // the delete button
    EXPECT_EQ(canvas->cursor().shape(), Qt::PointingHandCursor);
    canvas->setActiveTool(EditTool::eraser);
    // Inside the box, and yet the eraser's own bitmap cursor is shown and not the hand.
    hover(QPointF(150, 125));
    EXPECT_EQ(canvas->cursor().shape(), Qt::BitmapCursor);
    canvas->setActiveTool(EditTool::pen);
    hover(QPointF(350, 250));
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
}
