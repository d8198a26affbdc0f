/*
 * Runs the canvas's editing commands, partly by direct calls and partly through simulated keys,
 * and checks the resulting geometry, selection, badge counter and pasteboard. Tests usually place
 * annotations and selection through EditCanvasViewTestAccess, then issue one command and read the
 * annotations back. Canvas coordinates have y running up, so moving down on an unrotated screen
 * lowers y. The pasteboard is shared by all canvases, which is why it is emptied before each test.
 */
#include "Editor/Canvas/CanvasTestSupport.h"

#include "Editor/Annotations/EmojiAnnotation.h"
#include "Editor/Annotations/ImageAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"

#include <QCursor>

namespace {

// Only the geometry matters to these tests; boundingRect() gives back exactly this rect, without
// the stroke width, so expected positions can be written directly.
AnnotationPtr rect(QRectF r)
{
    return std::make_shared<RectAnnotation>(
        r, Qt::red, 4, ShapeFillMode::opaque, ShapeStrokeStyle::standard, RoughShapeStyle());
}

PointImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return PointImage::fromPixels(image);
}

} // namespace

class CanvasCommandsTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        // Static state would otherwise carry over from one test to the next, and the checks for an
        // empty pasteboard would depend on test order.
        EditCanvasView::annotationPasteboard().clear();
        // The pointer rests away from every canvas of these tests.
        QCursor::setPos(QPoint(5000, 5000));
    }
};

TEST_F(CanvasCommandsTest, DeleteRemovesTheSelectionAndResetsTheCounterWithTheLastBadge)
{
    const auto badge = [](int n, double x) {
        return std::make_shared<NumberAnnotation>(QPointF(x, 100), std::nullopt, std::nullopt, n, Qt::red, 5);
    };
    EditCanvasViewTestAccess::setAnnotations(*canvas, { badge(1, 50), rect(QRectF(200, 200, 20, 20)), badge(2, 150) });
    EditCanvasViewTestAccess::setNumberCounter(*canvas, 3);
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    ASSERT_TRUE(canvas->deleteSelectedAnnotation());
    // Badge 2 is still on the canvas, so the counter keeps its value.
    EXPECT_EQ(canvas->numberCounter(), 3);
    // Indexes close up after a deletion: the rectangle is now 0 and badge 2 is 1. Removing both
    // takes the last badge away, and numbering starts again at 1.
    EditCanvasViewTestAccess::select(*canvas, { 0, 1 }, 1);
    ASSERT_TRUE(canvas->deleteSelectedAnnotation());
    EXPECT_TRUE(canvas->annotations().empty());
    EXPECT_EQ(canvas->numberCounter(), 1);
    EXPECT_FALSE(canvas->deleteSelectedAnnotation());
}

TEST_F(CanvasCommandsTest, KeysReachTheCommandsOnlyWithTheRightModifiers)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(10, 10, 20, 20)), rect(QRectF(50, 10, 20, 20)) });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    // Ctrl turns Backspace into something other than delete, while Shift is tolerated.
    key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(canvas->annotations().size(), 2u);
    key(Qt::Key_Backspace, Qt::ShiftModifier);
    EXPECT_EQ(canvas->annotations().size(), 1u);

    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    // Copy needs Ctrl alone; an added Shift, or Meta in its place, must leave the pasteboard
    // untouched.
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(EditCanvasView::annotationPasteboard().empty());
    key(Qt::Key_C, Qt::MetaModifier);
    EXPECT_TRUE(EditCanvasView::annotationPasteboard().empty());
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(EditCanvasView::annotationPasteboard().size(), 1u);
    // The copy in between is not an undo step, so a single undo reaches back to the deletion.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(canvas->annotations().size(), 2u) << "Ctrl+Z undoes the deletion";
}

TEST_F(CanvasCommandsTest, ArrowKeysMoveTheWayTheyPointOnScreen)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(100, 100, 20, 20)) });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    // Shift does not enlarge the step: the rectangle moves by one point, just as it does with the
    // plain key below.
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(canvas->annotations()[0]->boundingRect().topLeft(), QPointF(101, 100));
    canvas->rotateImage(false); // left
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    // With the image turned left, right on screen is towards lower canvas y, so (101, 100) becomes
    // (101, 99). After the second turn it is towards lower x, giving (100, 99).
    key(Qt::Key_Right);
    EXPECT_EQ(canvas->annotations()[0]->boundingRect().topLeft(), QPointF(101, 99));
    canvas->rotateImage(false); // upsideDown
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    key(Qt::Key_Right);
    EXPECT_EQ(canvas->annotations()[0]->boundingRect().topLeft(), QPointF(100, 99));
    EditCanvasViewTestAccess::select(*canvas, {}, std::nullopt);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // With nothing selected the command reports false, which tells the caller that the key was not
    // used.
    EXPECT_FALSE(canvas->nudgeSelectedAnnotationFromKeyboard(right));
}

TEST_F(CanvasCommandsTest, PasteOutsideTheCanvasLandsBesideAndStaysInside)
{
    const AnnotationPtr b = rect(QRectF(100, 100, 20, 20));
    const AnnotationPtr c = rect(QRectF(370, 100, 26, 20)); // touches the right edge
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(10, 10, 20, 20)), b });
    EditCanvasViewTestAccess::select(*canvas, { 1 }, 1);
    ASSERT_TRUE(canvas->copySelectedAnnotation());
    ASSERT_TRUE(canvas->pasteCopiedAnnotation());
    // A paste away from the pointer is shifted by 12 right and 12 down: (100, 100) becomes (112,
    // 88). The copy goes to the end of the list and becomes the whole selection.
    EXPECT_EQ(canvas->annotations()[2]->boundingRect(), QRectF(112, 88, 20, 20));
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 2 }));

    EditCanvasViewTestAccess::setAnnotations(*canvas, { c });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    ASSERT_TRUE(canvas->copySelectedAnnotation());
    ASSERT_TRUE(canvas->pasteCopiedAnnotation());
    const QRectF pasted = canvas->annotations()[1]->boundingRect();
    // Shifted by 12, the right edge would reach 370 + 12 + 26 = 408; it is pulled back to 396,
    // where the source's own edge lies.
    EXPECT_DOUBLE_EQ(pasted.x() + pasted.width(), 396);
}

TEST_F(CanvasCommandsTest, PastingABadgeRaisesTheCounterPastIt)
{
    const auto badge = std::make_shared<NumberAnnotation>(QPointF(50, 50), std::nullopt, std::nullopt, 7, Qt::red, 5);
    EditCanvasView::annotationPasteboard() = { badge };
    EditCanvasViewTestAccess::setNumberCounter(*canvas, 3);
    ASSERT_TRUE(canvas->pasteCopiedAnnotation());
    // The counter becomes the larger of its current value and the pasted number plus one: 3
    // against 8 gives 8, while 10 against 8 stays at 10.
    EXPECT_EQ(canvas->numberCounter(), 8);
    EditCanvasViewTestAccess::setNumberCounter(*canvas, 10);
    ASSERT_TRUE(canvas->pasteCopiedAnnotation());
    EXPECT_EQ(canvas->numberCounter(), 10);
}

TEST_F(CanvasCommandsTest, PastedMagnifierShowsThisEditsImage)
{
    const PointImage otherEdit = filled(QSize(400, 300), Qt::red);
    const auto lens
        = std::make_shared<MagnifierAnnotation>(QPointF(100, 100), 30, Qt::red, 3, 2, otherEdit, QPointF(200, 200));
    EditCanvasView::annotationPasteboard() = { lens };
    const PointImage thisEdit = filled(QSize(400, 300), Qt::green);
    // The lens carries the picture it magnifies, and pasting swaps in the image of the receiving
    // canvas, so that image has to be set first.
    canvas->setOverrideBaseImage(thisEdit);
    ASSERT_TRUE(canvas->pasteCopiedAnnotation());
    const auto& pasted = static_cast<const MagnifierAnnotation&>(*canvas->annotations()[0]);
    EXPECT_EQ(pasted.sourceImage.pixels.cacheKey(), thisEdit.pixels.cacheKey());
    EXPECT_EQ(pasted.center, QPointF(112, 88));
    // The sampled point shifts by the same 12 points as the lens, so the distance between the two
    // is preserved.
    EXPECT_EQ(pasted.sourceCenter, QPointF(212, 188));
}

TEST_F(CanvasCommandsTest, InsertedPicturesAreFittedAndEmojiKeptInside)
{
    makeCanvas(QSizeF(300, 200));
    ASSERT_TRUE(canvas->insertImage(filled(QSize(1000, 500), Qt::blue)));
    // The picture has to fit into 300 - 16 = 284 by 200 - 16 = 184. Width is the tighter limit, so
    // 1000 x 500 shrinks to 284 x 142. Smaller pictures, like the next one, are not enlarged.
    EXPECT_EQ(canvas->annotations()[0]->boundingRect().size(), QSizeF(284, 142));
    ASSERT_TRUE(canvas->insertImage(filled(QSize(10, 10), Qt::blue)));
    EXPECT_EQ(canvas->annotations()[1]->boundingRect().size(), QSizeF(10, 10));
    // A null picture is refused and leaves the selection on the one inserted before it.
    EXPECT_FALSE(canvas->insertImage(PointImage()));
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 1 }));

    makeCanvas(QSizeF(600, 200));
    canvas->setCurrentEmoji(QStringLiteral("🙂"));
    ASSERT_TRUE(EditCanvasViewTestAccess::stampEmoji(*canvas, QPointF(5, 100)));
    // Centred on x = 5, the 44-point stamp would start at -17, so it is moved in to the margin of
    // 8. Vertically it fits and stays centred on 100.
    EXPECT_EQ(canvas->annotations()[0]->boundingRect(), QRectF(8, 78, 44, 44));
    makeCanvas(QSizeF(50, 200));
    canvas->setCurrentEmoji(QStringLiteral("🙂"));
    ASSERT_TRUE(EditCanvasViewTestAccess::stampEmoji(*canvas, QPointF(5, 100)));
    // A canvas 50 wide cannot hold 44 points plus two margins of 8, so the stamp is centred across
    // it instead.
    EXPECT_DOUBLE_EQ(canvas->annotations()[0]->boundingRect().center().x(), 25);
}

TEST_F(CanvasCommandsTest, ImageRectChangeKeepsAnnotationsOnTheirPixelsAndUndoFollows)
{
    makeCanvas(QSizeF(400, 200));
    canvas->setActiveTool(EditTool::rectangle);
    dragFrom(QPointF(100, 100), QPointF(150, 150));
    dragFrom(QPointF(200, 50), QPointF(250, 90));
    // Undoing the second rectangle leaves it waiting for redo, so the shift below has to reach the
    // stored states as well as the visible one.
    ASSERT_TRUE(canvas->undo());
    // The image is shown at 200 / 400 = 0.5 and its rect moves 20 to the right, which is 40 canvas
    // points. Annotations therefore move 40 left: 100 becomes 60, and the redone rectangle goes
    // from 200 to 160.
    canvas->preserveAnnotationImagePositions(QRectF(100, 100, 200, 100), QRectF(120, 100, 200, 100));
    EXPECT_EQ(canvas->annotations()[0]->boundingRect(), QRectF(60, 100, 50, 50));
    ASSERT_TRUE(canvas->redo());
    EXPECT_EQ(canvas->annotations()[1]->boundingRect(), QRectF(160, 50, 50, 40));
    ASSERT_TRUE(canvas->undo());
    ASSERT_TRUE(canvas->undo());
    EXPECT_TRUE(canvas->annotations().empty());
    // An empty old rect gives no scale to work with; the call only has to return.
    canvas->preserveAnnotationImagePositions(QRectF(), QRectF(0, 0, 10, 10));
}

TEST_F(CanvasCommandsTest, SelectAllAndCutWorkOnWholeAnnotations)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(10, 10, 20, 20)), rect(QRectF(50, 10, 20, 20)) });
    // Cutting without a selection must fail without changing the pasteboard.
    EXPECT_FALSE(canvas->cutSelectedAnnotation());
    EXPECT_TRUE(EditCanvasView::annotationPasteboard().empty());
    ASSERT_TRUE(canvas->selectAllAnnotations());
    // Selecting all makes the last annotation the primary one.
    EXPECT_EQ(canvas->primarySelectedIndex(), 1);
    ASSERT_TRUE(canvas->cutSelectedAnnotation());
    EXPECT_TRUE(canvas->annotations().empty());
    EXPECT_EQ(EditCanvasView::annotationPasteboard().size(), 2u);
}

TEST_F(CanvasCommandsTest, MovingTheEditingAreaOnScreenKeepsAnnotationsInPlace)
{
    EditCanvasViewTestAccess::setAnnotations(*canvas, { rect(QRectF(100, 100, 20, 20)) });
    canvas->setPresentationScale(2);
    // The area moved 40 points right on screen: the drawing moves 20 canvas points left.
    canvas->preserveAnnotationScreenPositions(QRectF(0, 0, 800, 600), QRectF(40, 0, 800, 600));
    EXPECT_EQ(canvas->annotations()[0]->boundingRect().topLeft(), QPointF(80, 100));
    canvas->rotateImage(false); // left: screen x is canvas y
    // The scale of 2 still turns 40 screen points into 20 canvas points. Since right on screen is
    // now towards lower y, moving the drawing left raises y from 100 to 120 and leaves x at 80.
    canvas->preserveAnnotationScreenPositions(QRectF(0, 0, 600, 800), QRectF(40, 0, 600, 800));
    EXPECT_EQ(canvas->annotations()[0]->boundingRect().topLeft(), QPointF(80, 120));
}
