/*
 * Checks what the canvas records as an undo step and what undo and redo restore: annotations,
 * spotlight level and image rotation. Tests make a change by a drag or a canvas call, then step
 * through the history and read both the canvas and the callback reports. Adjustments are bracketed
 * by a begin and an end call, and count as one step if the value differs in the end. The last test
 * covers the comparison of annotations directly.
 */
#include "Editor/Canvas/CanvasTestSupport.h"

#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"

namespace {

AnnotationPtr rect(QRectF r, QColor color = Qt::red)
{
    return std::make_shared<RectAnnotation>(
        r, color, 4, ShapeFillMode::opaque, ShapeStrokeStyle::standard, RoughShapeStyle());
}

} // namespace

using CanvasUndoTest = CanvasFixture;

TEST_F(CanvasUndoTest, UndoAndRedoSwapSnapshotsAndReportTheStacks)
{
    // With an empty history undo() returns false and sends no history report.
    EXPECT_FALSE(canvas->undo());
    EXPECT_TRUE(historyReports.empty());

    canvas->setActiveTool(EditTool::rectangle);
    dragFrom(QPointF(10, 10), QPointF(60, 60));
    ASSERT_TRUE(canvas->undo());
    // The pair is (canUndo, canRedo): the single step has moved from the undo stack to the redo
    // stack.
    EXPECT_EQ(historyReports.back(), std::make_pair(false, true));
    EXPECT_TRUE(canvas->annotations().empty());
    ASSERT_TRUE(canvas->redo());
    EXPECT_EQ(canvas->annotations().size(), 1u);
    ASSERT_TRUE(canvas->undo());
    dragFrom(QPointF(100, 100), QPointF(150, 150));
    EXPECT_EQ(historyReports.back(), std::make_pair(true, false)) << "a new step empties the redo stack";
    EXPECT_FALSE(canvas->redo());
}

TEST_F(CanvasUndoTest, SelectionStaysByIndexWithoutACallbackAcrossUndo)
{
    const AnnotationPtr a = rect(QRectF(10, 10, 20, 20));
    const AnnotationPtr b = rect(QRectF(50, 10, 20, 20));
    const AnnotationPtr c = rect(QRectF(90, 10, 20, 20));
    EditCanvasViewTestAccess::setAnnotations(*canvas, { a, b, c });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    // Leaves b and c, so index 1 now means c. Undo puts a back in front and the kept index 1 then
    // means b, although no selection callback says so.
    ASSERT_TRUE(canvas->deleteSelectedAnnotation());
    EditCanvasViewTestAccess::select(*canvas, { 1 }, 1);
    ASSERT_EQ(canvas->annotations()[1], c);
    // Drops the reports of the two select() calls, so whatever is found later comes from undo().
    selectionReports.clear();
    ASSERT_TRUE(canvas->undo());
    // Shared pointers compare by address, so undo has to bring back the same objects, not equal
    // copies.
    EXPECT_EQ(canvas->annotations(), (std::vector<AnnotationPtr> { a, b, c }));
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 1 }));
    EXPECT_TRUE(selectionReports.empty());
}

TEST_F(CanvasUndoTest, UndoingTheSelectedCreationClearsTheSelection)
{
    canvas->setActiveTool(EditTool::rectangle);
    dragFrom(QPointF(10, 10), QPointF(60, 60));
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    selectionReports.clear();
    // Undo empties the list, so index 0 no longer fits. This time the selection does change, and
    // it is reported once with a null annotation.
    ASSERT_TRUE(canvas->undo());
    EXPECT_TRUE(canvas->selectedIndexes().empty());
    ASSERT_EQ(selectionReports.size(), 1u);
    EXPECT_EQ(selectionReports[0], nullptr);
}

TEST_F(CanvasUndoTest, SliderMovedAwayAndBackRecordsNothing)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(10, 10, 20, 20), Qt::red) });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    // The inner lambda holds the colour by value, so it stays valid after recolour has returned.
    const auto recolour = [](QColor c) { return [c](const AnnotationPtr& a) { return a->withColor(c); }; };
    canvas->beginSelectionAdjustment();
    canvas->mutateSelectedAnnotationLive(recolour(Qt::blue));
    canvas->mutateSelectedAnnotationLive(recolour(Qt::red));
    // The commit compares the end with the start: red to blue to red is no change, so no step is
    // kept.
    canvas->commitSelectionAdjustment();
    EXPECT_FALSE(canvas->canUndo());

    canvas->beginSelectionAdjustment();
    canvas->mutateSelectedAnnotationLive(recolour(Qt::blue));
    canvas->mutateSelectedAnnotationLive(recolour(Qt::green));
    // Two live changes, one step: a single undo goes from green past blue to the starting red.
    canvas->commitSelectionAdjustment();
    ASSERT_TRUE(canvas->canUndo());
    ASSERT_TRUE(canvas->undo());
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_EQ(static_cast<const RectAnnotation&>(*canvas->annotations()[0]).color, QColor(Qt::red));

    canvas->mutateSelectedAnnotationAtomic(recolour(Qt::red));
    EXPECT_FALSE(canvas->canUndo()) << "the same colour is no step";
}

TEST_F(CanvasUndoTest, SpotlightLevelIsAStepOnlyWithASpotlight)
{
    canvas->beginSpotlightBrightnessAdjustment();
    // Without a spotlight the level is still stored, but it gives no step. This 20 is also the
    // value the undo further down has to return to.
    canvas->updateSpotlightBackgroundBrightness(20);
    canvas->endSpotlightBrightnessAdjustment();
    EXPECT_EQ(canvas->spotlightBackgroundBrightness(), 20);
    EXPECT_FALSE(canvas->canUndo());

    EditCanvasViewTestAccess::setAnnotations(*canvas, { std::make_shared<SpotlightAnnotation>(QRectF(0, 0, 50, 50)) });
    canvas->beginSpotlightBrightnessAdjustment();
    canvas->updateSpotlightBackgroundBrightness(70);
    canvas->endSpotlightBrightnessAdjustment();
    ASSERT_TRUE(canvas->undo());
    EXPECT_EQ(canvas->spotlightBackgroundBrightness(), 20);

    // Levels are rounded to whole numbers and kept within 0 to 100: 47.5 becomes 48, -3 becomes 0
    // and 250 becomes 100. The first entry names std::pair so that the type of the braced ones can
    // be deduced.
    for (const auto& [input, stored] : { std::pair { 47.5, 48.0 }, { -3.0, 0.0 }, { 250.0, 100.0 } }) {
        canvas->updateSpotlightBackgroundBrightness(input);
        EXPECT_EQ(canvas->spotlightBackgroundBrightness(), stored) << input;
    }
    canvas->updateSpotlightBackgroundBrightness(std::nan(""));
    // Not a number leaves the level at 100, where the last pair of the loop put it, so the order
    // matters here.
    EXPECT_EQ(canvas->spotlightBackgroundBrightness(), 100);
}

TEST_F(CanvasUndoTest, RotationIsUndoableAndReportsTheTurn)
{
    int turns = 0;
    canvas->onImageRotationChanged = [&turns] { ++turns; };
    canvas->rotateImage(false);
    EXPECT_EQ(canvas->imageRotation(), ImageRotation::left);
    // A quarter turn swaps the sides of the 400 by 300 canvas.
    EXPECT_EQ(canvas->size(), QSize(300, 400));
    EXPECT_EQ(turns, 1);
    canvas->setActiveTool(EditTool::rectangle);
    dragFrom(QPointF(10, 10), QPointF(60, 60));
    ASSERT_TRUE(canvas->undo());
    EXPECT_EQ(turns, 1) << "an undo that keeps the rotation does not report it";
    // The first undo took back the rectangle, this one takes back the rotation. That makes two
    // turns reported: one for turning, one for turning back.
    ASSERT_TRUE(canvas->undo());
    EXPECT_EQ(canvas->imageRotation(), ImageRotation::none);
    EXPECT_EQ(turns, 2);
}

TEST(AnnotationEqualityTest, MosaicsWithOtherPixelsAreEqualEnough)
{
    QImage one(10, 10, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::red);
    QImage two(10, 10, QImage::Format_ARGB32_Premultiplied);
    two.fill(Qt::blue);
    const MosaicAnnotation a(QRectF(0, 0, 10, 10), PointImage::fromPixels(one), 12, MosaicStyle::pixelate, 12);
    const MosaicAnnotation b(QRectF(0, 0, 10, 10), PointImage::fromPixels(two), 12, MosaicStyle::pixelate, 12);
    // Has the same pixels as a but is one point taller. So a and b, which differ in pixels alone,
    // count as equal, while a difference in geometry does not.
    const MosaicAnnotation c(QRectF(0, 0, 10, 11), PointImage::fromPixels(one), 12, MosaicStyle::pixelate, 12);
    EXPECT_TRUE(EditCanvasView::annotationsEqualEnough(a, b));
    EXPECT_FALSE(EditCanvasView::annotationsEqualEnough(a, c));
}
