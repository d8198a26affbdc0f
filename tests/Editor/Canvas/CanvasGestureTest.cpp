/*
 * Plays presses, moves and releases on the canvas and checks which annotations, selection and undo
 * steps come out. The fixture provides the canvas, the mouse helpers and the lists in which the
 * canvas's reports are collected; positions are y-up canvas points. Annotations put in through the
 * test access class add no undo step, so canUndo() afterwards speaks of the gesture alone. Several
 * tests undo once and then expect an empty history, which proves that a whole gesture was recorded
 * as a single step.
 */
#include "Editor/Canvas/CanvasTestSupport.h"

#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/LineAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/PenAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"

#include <QImage>

#include <cmath>

namespace {

// The tests look only at whether a lens or mosaic was made, or at its geometry, so one flat colour
// is enough.
PointImage grayBase(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(120, 130, 140));
    return PointImage::fromPixels(image);
}

// The bounding rectangle of this shape is r itself, without the stroke, which is why tests can
// compare the two exactly.
AnnotationPtr rect(QRectF r)
{
    return std::make_shared<RectAnnotation>(
        r, Qt::red, 4, ShapeFillMode::opaque, ShapeStrokeStyle::standard, RoughShapeStyle());
}

} // namespace

using CanvasGestureTest = CanvasFixture;

TEST_F(CanvasGestureTest, ShiftDragsMakeSquaresAndStraightLines)
{
    canvas->setActiveTool(EditTool::rectangle);
    // The drag goes 30 left and 10 up. The longer side sets both, each keeping its direction: x
    // runs from 10 to -20 and y from 10 to 40. The result may reach past the canvas edge.
    dragFrom(QPointF(10, 10), QPointF(-20, 20), Qt::ShiftModifier);
    const auto* square = annotationAt<RectAnnotation>(0);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->rect, QRectF(-20, 10, 30, 30));

    canvas->setActiveTool(EditTool::rectangle);
    // Here the width of 30 wins over the height of 10, so the square grows upward to y = 130.
    dragFrom(QPointF(100, 100), QPointF(130, 110), Qt::ShiftModifier);
    const auto* second = annotationAt<RectAnnotation>(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rect, QRectF(100, 100, 30, 30));

    canvas->setActiveTool(EditTool::line);
    dragFrom(QPointF(0, 0), QPointF(30, 30), Qt::ShiftModifier);
    const auto* line = annotationAt<LineAnnotation>(2);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->startPoint, QPointF(0, 0));
    EXPECT_EQ(line->endPoint, QPointF(30, 0)); // exactly 45 degrees becomes horizontal
}

TEST_F(CanvasGestureTest, GesturesBelowTheirMinimumCreateNothing)
{
    struct Case {
        EditTool tool;
        QPointF from;
        QPointF to;
        std::size_t expected;
    };
    // For the shapes listed both sides must exceed 2, so 2 fails and 2.5 passes. Lines and arrows
    // must be longer than 5: (3, 4) has length 5 and fails, 6 passes.
    const Case cases[] = {
        { EditTool::rectangle, QPointF(50, 50), QPointF(52, 100), 0 }, // width exactly 2
        { EditTool::ellipse, QPointF(50, 50), QPointF(100, 52), 0 },
        { EditTool::spotlight, QPointF(50, 50), QPointF(52.5, 52.5), 1 },
        { EditTool::line, QPointF(50, 50), QPointF(53, 54), 0 }, // length exactly 5
        { EditTool::arrow, QPointF(50, 50), QPointF(56, 50), 1 },
    };
    for (const Case& c : cases) {
        // A new canvas for each case, so the count and the history start empty and no drag can
        // land on the annotation of an earlier case.
        makeCanvas();
        canvas->setActiveTool(c.tool);
        dragFrom(c.from, c.to);
        EXPECT_EQ(canvas->annotations().size(), c.expected) << static_cast<int>(c.tool);
        // A gesture that creates nothing must not leave an undo step either.
        EXPECT_EQ(canvas->canUndo(), c.expected > 0);
    }
}

TEST_F(CanvasGestureTest, MagnifierOfRadiusSixteenIsMadeFromTheBaseImage)
{
    canvas->setActiveTool(EditTool::magnifier);
    // This drag is long enough, as the last one below shows, so only the absent base image can
    // keep the lens from being made.
    dragFrom(QPointF(100, 100), QPointF(116, 100));
    EXPECT_TRUE(canvas->annotations().empty()) << "no base image, no lens";

    canvas->setOverrideBaseImage(grayBase(QSize(400, 300)));
    // The drag is horizontal, so its length is the radius. 15.9 is refused and 16 accepted: this
    // limit includes its own value, unlike those for rectangles and lines.
    dragFrom(QPointF(100, 100), QPointF(115.9, 100));
    EXPECT_TRUE(canvas->annotations().empty());
    dragFrom(QPointF(100, 100), QPointF(116, 100));
    const auto* lens = annotationAt<MagnifierAnnotation>(0);
    ASSERT_NE(lens, nullptr);
    EXPECT_DOUBLE_EQ(lens->radius, 16);
    EXPECT_EQ(lens->zoom, 2);
    EXPECT_FALSE(lens->sourceImage.isNull());
}

TEST_F(CanvasGestureTest, BadgeGetsAPointerFromTwentyUnitsOn)
{
    canvas->setCurrentNumberSize(10);
    canvas->setActiveTool(EditTool::numbered);
    // At this badge size a drag of 39 leaves no pointer and one of 40 does, with the tip at the
    // release point.
    dragFrom(QPointF(100, 100), QPointF(139, 100));
    dragFrom(QPointF(200, 100), QPointF(240, 100));
    // The trailing underscores are needed because short and long are keywords.
    const auto* short_ = annotationAt<NumberAnnotation>(0);
    const auto* long_ = annotationAt<NumberAnnotation>(1);
    ASSERT_TRUE(short_ && long_);
    EXPECT_FALSE(short_->tip.has_value());
    EXPECT_EQ(long_->tip, QPointF(240, 100));
    EXPECT_EQ(short_->number, 1);
    EXPECT_EQ(long_->number, 2);
    // The counter holds the number the next badge will get, so it stands at 3 after badges 1 and
    // 2.
    EXPECT_EQ(canvas->numberCounter(), 3);
}

TEST_F(CanvasGestureTest, BodyDragMovesOnlyPastTheThresholdAsOneUndoStep)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(50, 50, 40, 40)) });
    dragFrom(QPointF(70, 70), QPointF(72.9, 72.6)); // 3.9 points
    EXPECT_EQ(canvas->annotations()[0]->boundingRect(), QRectF(50, 50, 40, 40));
    EXPECT_FALSE(canvas->canUndo());
    // A drag that stays below the threshold must not leave an undo snapshot waiting once the
    // button is up.
    EXPECT_FALSE(EditCanvasViewTestAccess::hasPendingSnapshot(*canvas));

    press(QPointF(70, 70));
    // The first move is only 3 points, still under the threshold, and later ones cross it. The box
    // ends a full 30 to the right, from 50 to 80, so the distance spent on reaching the threshold
    // is not lost.
    for (int step = 1; step <= 10; ++step) {
        move(QPointF(70 + step * 3, 70));
    }
    release(QPointF(100, 70));
    EXPECT_EQ(canvas->annotations()[0]->boundingRect(), QRectF(80, 50, 40, 40));
    ASSERT_TRUE(canvas->undo());
    EXPECT_EQ(canvas->annotations()[0]->boundingRect(), QRectF(50, 50, 40, 40));
    EXPECT_FALSE(canvas->canUndo());
}

TEST_F(CanvasGestureTest, ClickOnGroupMemberSelectsItAloneAndDragMovesTheGroup)
{
    EditCanvasViewTestAccess::setAnnotations(
        *canvas, { rect(QRectF(10, 10, 30, 30)), rect(QRectF(60, 10, 30, 30)), rect(QRectF(110, 10, 30, 30)) });
    EditCanvasViewTestAccess::select(*canvas, { 0, 1, 2 }, 2);
    // A press on a member of a group cannot yet tell a click from a drag. Only the release without
    // movement narrows the selection to that member.
    press(QPointF(75, 25));
    release(QPointF(75, 25));
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 1 }));

    // The click has reduced the selection to one, so the group must be selected again before the
    // drag.
    EditCanvasViewTestAccess::select(*canvas, { 0, 1, 2 }, 2);
    dragFrom(QPointF(75, 25), QPointF(75, 45));
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 0, 1, 2 }));
    // The member under the pointer becomes the primary one, though index 2 was primary before.
    EXPECT_EQ(canvas->primarySelectedIndex(), 1);
    for (int i = 0; i < 3; ++i) {
        // Every member moves by the same 20 points, from y = 10 to 30, and one undo takes all
        // three back.
        EXPECT_DOUBLE_EQ(canvas->annotations()[i]->boundingRect().y(), 30);
    }
    EXPECT_TRUE(canvas->undo());
    EXPECT_FALSE(canvas->canUndo());
}

TEST_F(CanvasGestureTest, DrawingToolOnAnAnnotationSelectsItInsteadOfDrawing)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas,
        { std::make_shared<ArrowAnnotation>(QPointF(20, 100), QPointF(200, 100), Qt::red, 4, ArrowStyle::tapered) });
    canvas->setActiveTool(EditTool::rectangle);
    // The press lands on the arrow's shaft at y = 100, so the drag moves the arrow up by 60
    // instead of drawing a rectangle.
    dragFrom(QPointF(100, 100), QPointF(150, 160));
    EXPECT_EQ(canvas->annotations().size(), 1u);
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 0 }));
    EXPECT_DOUBLE_EQ(static_cast<const ArrowAnnotation&>(*canvas->annotations()[0]).startPoint.y(), 160);
}

TEST_F(CanvasGestureTest, ModifierClicksToggleAndCommandClickOnEmptySpaceKeepsSelection)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(10, 10, 30, 30)), rect(QRectF(60, 10, 30, 30)) });
    press(QPointF(25, 25), Qt::ShiftModifier);
    release(QPointF(25, 25), Qt::ShiftModifier);
    // Shift and Control both toggle; Qt reports the Command key on macOS as Control. The first
    // click selects index 0 and this one adds index 1.
    press(QPointF(75, 25), Qt::ControlModifier);
    release(QPointF(75, 25), Qt::ControlModifier);
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 0, 1 }));
    // The report comes once, when the second annotation joins; the first click alone gives none.
    EXPECT_EQ(multiReports, std::vector<bool> { true });

    canvas->setActiveTool(EditTool::rectangle);
    // With Control held, a drag over empty space neither draws with the active tool nor clears the
    // selection.
    dragFrom(QPointF(200, 200), QPointF(250, 250), Qt::ControlModifier);
    EXPECT_EQ(canvas->annotations().size(), 2u);
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 0, 1 }));

    canvas->setActiveTool(EditTool::none);
    // A modifier click on an annotation that is already selected takes it out again.
    press(QPointF(25, 25), Qt::ShiftModifier);
    release(QPointF(25, 25), Qt::ShiftModifier);
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 1 }));
}

TEST_F(CanvasGestureTest, MarqueeAddsTouchedAnnotationsAndAClickClearsTheSelection)
{
    EditCanvasViewTestAccess::setAnnotations(
        *canvas, { rect(QRectF(10, 10, 30, 30)), rect(QRectF(60, 10, 30, 30)), rect(QRectF(200, 200, 30, 30)) });
    EditCanvasViewTestAccess::select(*canvas, { 2 }, 2);
    // Drops the reports caused by the selection above, so the loop sees only those of the marquee.
    selectionReports.clear();
    // Shift keeps index 2 selected. The marquee ends at x = 65 and covers just 5 points of the
    // second box, so touching is enough and enclosing is not needed.
    dragFrom(QPointF(5, 5), QPointF(65, 15), Qt::ShiftModifier);
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 0, 1, 2 }));
    // During the marquee nothing single is reported; once at mouse-up.
    for (const auto& report : selectionReports) {
        EXPECT_EQ(report, nullptr);
    }
    // A movement of one point each way still counts as a click.
    press(QPointF(300, 100));
    release(QPointF(301, 101));
    EXPECT_TRUE(canvas->selectedIndexes().empty());
}

TEST_F(CanvasGestureTest, EraserStrokeIsOneUndoStepAndAStrokeThatMissesIsNone)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas,
        { rect(QRectF(10, 10, 20, 20)), rect(QRectF(50, 10, 20, 20)), rect(QRectF(90, 10, 20, 20)),
            rect(QRectF(200, 200, 20, 20)) });
    canvas->setActiveTool(EditTool::eraser);
    // The next move jumps from x = 5 to 60, straight past the first box at 10..30. It is erased
    // all the same, so what lies between two mouse positions counts too.
    press(QPointF(5, 20));
    move(QPointF(60, 20));
    move(QPointF(100, 20));
    release(QPointF(100, 20));
    EXPECT_EQ(canvas->annotations().size(), 1u);
    // The three boxes fell in different moves of one stroke, yet a single undo brings them all
    // back.
    ASSERT_TRUE(canvas->undo());
    EXPECT_EQ(canvas->annotations().size(), 4u);
    EXPECT_FALSE(canvas->canUndo());

    dragFrom(QPointF(300, 100), QPointF(350, 120));
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_EQ(canvas->annotations().size(), 4u);
}

TEST_F(CanvasGestureTest, PenAndMosaicStrokesCreateTheirAnnotations)
{
    canvas->setActiveTool(EditTool::pen);
    press(QPointF(10, 10));
    move(QPointF(10.5, 10)); // closer than a point: skipped
    move(QPointF(40, 40));
    move(QPointF(80, 20));
    release(QPointF(80, 20));
    ASSERT_NE(annotationAt<PenAnnotation>(0), nullptr);

    canvas->setActiveTool(EditTool::mosaic);
    dragFrom(QPointF(150, 150), QPointF(200, 190));
    // The one annotation is the pen stroke from above.
    EXPECT_EQ(canvas->annotations().size(), 1u) << "no base image, no mosaic";
    canvas->setOverrideBaseImage(grayBase(QSize(400, 300)));
    dragFrom(QPointF(150, 150), QPointF(200, 190));
    const auto* mosaic = annotationAt<MosaicAnnotation>(1);
    ASSERT_NE(mosaic, nullptr);
    // The rectangle spans press to release: 50 wide and 40 high.
    EXPECT_EQ(mosaic->rect, QRectF(150, 150, 50, 40));
}

TEST_F(CanvasGestureTest, EveryGestureIsAtMostOneUndoStep)
{
    canvas->setActiveTool(EditTool::rectangle);
    press(QPointF(10, 10));
    // The last step, i = 19, arrives at (105, 86), where the button is then released. Nineteen
    // moves must still add up to a single history report.
    for (int i = 1; i < 20; ++i) {
        move(QPointF(10 + i * 5, 10 + i * 4));
    }
    release(QPointF(105, 86));
    EXPECT_EQ(historyReports.size(), 1u);
    ASSERT_TRUE(canvas->undo());
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_TRUE(canvas->annotations().empty());
}

TEST_F(CanvasGestureTest, HandleDragOnTheCanvasResizesAndRecordsOneStep)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(0, 0, 100, 50)) });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    press(QPointF(100, 25)); // the right anchor
    move(QPointF(120, 25));
    move(QPointF(150, 25));
    release(QPointF(150, 25));
    // The right edge follows the pointer by 50 while the left edge and the height stay as they
    // were.
    EXPECT_EQ(canvas->annotations()[0]->boundingRect(), QRectF(0, 0, 150, 50));
    ASSERT_TRUE(canvas->undo());
    EXPECT_FALSE(canvas->canUndo());
}

TEST_F(CanvasGestureTest, NoBaseImageIsTakenFromALiveCaptureOfTheScreen)
{
    // Only the frozen snapshot may be cropped: a live capture now would show
    // the overlay and the editor themselves.
    CaptureScreen screen;
    screen.displayID = 1;
    screen.displayBounds = QRectF(0, 0, 800, 600);
    canvas->setCaptureScreen(screen);
    canvas->setCaptureRect(QRectF(100, 100, 400, 300));
    // Screen and capture rectangle are both known here, and still there is no image until a
    // snapshot is set.
    EXPECT_FALSE(canvas->resolveBaseImageForEditing().has_value());
    // As many pixels as the display has points, so the 400 x 300 capture rectangle is cropped at
    // one pixel per point.
    QImage snapshot(800, 600, QImage::Format_RGB32);
    snapshot.fill(QColor(10, 200, 30));
    canvas->setPreSnapshot(snapshot);
    const auto crop = canvas->resolveBaseImageForEditing();
    ASSERT_TRUE(crop.has_value());
    EXPECT_EQ(crop->pointSize, QSizeF(400, 300));
    EXPECT_EQ(crop->pixels.pixelColor(5, 5), QColor(10, 200, 30));
}
