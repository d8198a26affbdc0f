/*
 * Checks the geometry around a selected annotation and what dragging its handles does. The chrome
 * tests compare computed handle and button positions, and which of them a point hits. The drag
 * tests build a HandleDragState as of mouse-down and pass it with a mouse point and a context to
 * HandleDrag::step, which returns a new annotation or nothing, without a canvas involved. The last
 * tests use the canvas fixture for the selection rules and the number buttons.
 */
#include "Editor/Canvas/CanvasTestSupport.h"
#include "Editor/Canvas/HandleDrag.h"
#include "Editor/Canvas/SelectionChrome.h"

#include "Editor/Annotations/EmojiAnnotation.h"
#include "Editor/Annotations/ImageAnnotation.h"
#include "Editor/Annotations/LineAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// The rotation is in radians and turns the rectangle about its centre.
std::shared_ptr<RectAnnotation> rect(QRectF r, double rotation = 0)
{
    return std::make_shared<RectAnnotation>(
        r, Qt::red, 4, ShapeFillMode::none, ShapeStrokeStyle::standard, RoughShapeStyle(), rotation);
}

// Turned points come out of sine and cosine, so they are compared with a small tolerance rather
// than exactly.
void expectNear(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

// Fills in the state of a mouse-down. The start angle is taken from the centre of the annotation's
// box to the start point, and rotation is measured against it. Resize tests may leave the start at
// the origin where the result depends on the mouse point alone.
HandleDragState dragOf(AnnotationPtr original, HandleDragState::Kind kind, QPointF start = QPointF())
{
    const QPointF c = original->boundingRect().center();
    return HandleDragState { kind, 0, original, start, std::atan2(start.y() - c.y(), start.x() - c.x()),
        original->rotation() };
}

// Returns the box by value, so it can be called on the temporary result of a step. The box leaves
// out the stroke: a rectangle with stroke 4 still gives exactly the sizes expected below.
QRectF resized(const AnnotationPtr& value)
{
    return value->boundingRect();
}

// The step's result as its concrete type; null when the drag gave nothing or another type.
template <class T>
std::shared_ptr<const T> stepped(const HandleDragState& state, QPointF mouse, const HandleDrag::Context& context)
{
    const std::optional<AnnotationPtr> result = HandleDrag::step(state, mouse, context);
    return result ? std::dynamic_pointer_cast<const T>(*result) : nullptr;
}

} // namespace

TEST(SelectionChromeTest, RotatedRectangleChromeSitsWhereTheFrameTurns)
{
    const auto r = rect(QRectF(0, 0, 100, 50), pi / 2);
    // A quarter turn about the centre (50, 25): the corner (100, 50) lies (50, 25) from it, which
    // turns into (-25, 50) and so lands on (25, 75).
    expectNear(SelectionChrome::anchorPosition(*r, ResizeAnchor::topRight), QPointF(25, 75));
    // Turned back, this is (50, 78), 28 above the middle of the top edge.
    expectNear(SelectionChrome::rotationHandleCenter(*r), QPointF(-3, 25));
    // Turned back, this is (106, 56), 6 outside the corner in both directions.
    expectNear(SelectionChrome::cornerPoint(*r), QPointF(19, 81));
    const QRectF del = SelectionChrome::deleteButtonRect(*r);
    // The button itself stays upright. Its left edge is 4 right of the corner point, 19 + 4 = 23,
    // and its top is level with it, 81 - 22 = 59.
    EXPECT_NEAR(del.x(), 23, 1e-9);
    EXPECT_NEAR(del.y(), 59, 1e-9);
    EXPECT_EQ(del.size(), QSizeF(22, 22));
    // A rotated rectangle's selection bounds are the box of its turned corners.
    const QRectF bounds = SelectionChrome::selectionBounds(*r);
    // The corners turn to x from 25 to 75 and y from -25 to 75, hence 50 wide and 100 high.
    EXPECT_NEAR(bounds.x(), 25, 1e-9);
    EXPECT_NEAR(bounds.width(), 50, 1e-9);
    EXPECT_NEAR(bounds.height(), 100, 1e-9);
}

TEST(SelectionChromeTest, HandleCentresPerType)
{
    NumberAnnotation badge(QPointF(100, 100), std::nullopt, std::nullopt, 3, Qt::red, 5);
    // Without a tip the handle still has a place, 24 above the badge's centre, so there is
    // something to grab. The curve handle needs a pointer to sit on.
    EXPECT_EQ(SelectionChrome::tipHandleCenter(badge), QPointF(100, 124));
    EXPECT_FALSE(SelectionChrome::curveHandleCenter(badge).has_value());
    badge.tip = QPointF(100, 119); // nearer than 20u: no pointer
    EXPECT_FALSE(SelectionChrome::curveHandleCenter(badge).has_value());
    badge.tip = QPointF(100, 140);
    // The tip is now 40 away, which makes a pointer, and with no control point set the handle lies
    // halfway along it. An empty optional would compare unequal, so this also checks that there is
    // a handle.
    EXPECT_EQ(SelectionChrome::curveHandleCenter(badge), QPointF(100, 120));

    TextAnnotation text(QStringLiteral("Hi"), QPointF(50, 50), Qt::red, 20);
    EXPECT_FALSE(SelectionChrome::textCalloutHandleCenter(text).has_value());
    text.hasCallout = true;
    const QRectF body = text.bodyRect();
    // The y of the body is its lower edge here, so the first handle hangs 18 below the text; the
    // second sits 18 to its left.
    EXPECT_EQ(SelectionChrome::textCalloutHandleCenter(text), QPointF(body.center().x(), body.y() - 18));
    EXPECT_EQ(SelectionChrome::secondTextCalloutHandleCenter(text), QPointF(body.x() - 18, body.center().y()));

    LineAnnotation line(QPointF(0, 0), QPointF(100, 0), Qt::red, 6);
    // The bounds reach out by half the width of 6 on each side: 3 before the start, 3 past the end
    // and 3 to either side.
    EXPECT_EQ(SelectionChrome::selectionBounds(line), QRectF(-3, -3, 106, 6));
}

TEST(SelectionChromeTest, SourceHandleWinsOverAnchorsAndButtonsOverHandles)
{
    MagnifierAnnotation lens(QPointF(100, 100), 16, Qt::red, 3, 2, PointImage());
    // 12 from the centre and only 4 short of the right anchor at (116, 100), yet the source handle
    // is hit. On the anchor itself the resize handle answers.
    EXPECT_EQ(SelectionChrome::hitTestHandle(lens, QPointF(112, 100))->tag, HandleDragState::KindTag::magnifierSource);
    EXPECT_EQ(
        SelectionChrome::hitTestHandle(lens, QPointF(116, 100)), HandleDragState::Kind::resize(ResizeAnchor::right));
    lens.zoom = 6;
    // The pair holds the zoom-out rectangle first, then the zoom-in one.
    const auto [out, in] = *SelectionChrome::zoomButtonRects(lens);
    EXPECT_EQ(SelectionChrome::hitTestAction(lens, in.center()), SelectionAction::zoomIn);
    EXPECT_EQ(SelectionChrome::hitTestAction(lens, out.center()), SelectionAction::zoomOut);
}

TEST(HandleDragTest, RightAnchorResizesAndFlipsAndStopsAtTheSmallestSide)
{
    const auto r = rect(QRectF(0, 0, 100, 50));
    const auto state = dragOf(r, HandleDragState::Kind::resize(ResizeAnchor::right), QPointF(100, 25));
    const HandleDrag::Context context { QRectF(0, 0, 400, 300), false, {} };
    EXPECT_EQ(resized(*HandleDrag::step(state, QPointF(150, 25), context)), QRectF(0, 0, 150, 50));
    // Past the fixed left edge at 0 the rectangle flips: it now spans -60 to 0 and its width is
    // positive again.
    EXPECT_EQ(resized(*HandleDrag::step(state, QPointF(-60, 25), context)), QRectF(-60, 0, 60, 50));
    // A width of 2 is below the smallest side, so the step gives no result instead of a sliver.
    EXPECT_FALSE(HandleDrag::step(state, QPointF(2, 25), context).has_value());
}

TEST(HandleDragTest, ShiftKeepsSquaresForShapesAndTheAspectRatioForPictures)
{
    const HandleDrag::Context shift { QRectF(0, 0, 400, 300), true, {} };
    const auto kind = HandleDragState::Kind::resize(ResizeAnchor::topRight);
    const auto r = rect(QRectF(0, 0, 100, 50));
    // The mouse asks for 130 by 60; with Shift the longer side sets both, measured from the fixed
    // corner at the origin.
    EXPECT_EQ(resized(*HandleDrag::step(dragOf(r, kind), QPointF(130, 60), shift)), QRectF(0, 0, 130, 130));

    QImage pixels(100, 50, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::blue);
    const auto picture = std::make_shared<ImageAnnotation>(PointImage::fromPixels(pixels), QRectF(0, 0, 100, 50));
    const QRectF scaled = resized(*HandleDrag::step(dragOf(picture, kind), QPointF(130, 60), shift));
    // A picture keeps its 2:1 ratio. The mouse point is projected on the diagonal: (130 * 100 + 60
    // * 50) / (100 * 100 + 50 * 50) = 1.28, so 100 by 50 becomes 128 by 64.
    EXPECT_NEAR(scaled.width(), 128, 1e-9);
    EXPECT_NEAR(scaled.height(), 64, 1e-9);
    EXPECT_NEAR(scaled.x(), 0, 1e-9);

    const auto emoji = std::make_shared<EmojiAnnotation>(QStringLiteral("🙂"), QRectF(0, 0, 40, 20));
    const QRectF top = resized(
        *HandleDrag::step(dragOf(emoji, HandleDragState::Kind::resize(ResizeAnchor::top)), QPointF(20, 50), shift));
    // Unlike a picture, an emoji becomes square: the top edge at 50 gives a height of 50, and the
    // width follows from 40 to 50, spread evenly about x = 20.
    EXPECT_NEAR(top.width(), 50, 1e-9);
    EXPECT_NEAR(top.height(), 50, 1e-9);
    EXPECT_NEAR(top.center().x(), 20, 1e-9);
}

TEST(HandleDragTest, RotationSnapsToFifteenDegreesWithShift)
{
    // Centred on the origin, with the drag starting at angle 0, so the angle of the mouse is the
    // expected turn itself.
    const auto r = rect(QRectF(-50, -25, 100, 50));
    const auto state = dragOf(r, HandleDragState::Kind::of(HandleDragState::KindTag::rotate), QPointF(100, 0));
    const HandleDrag::Context shift { QRectF(), true, {} };
    const HandleDrag::Context free { QRectF(), false, {} };
    const auto at = [](double angle) { return QPointF(100 * std::cos(angle), 100 * std::sin(angle)); };
    // A step of 15 degrees is about 0.2618, so 0.27 snaps to one step, while 0.13 is just under
    // half a step and snaps back to 0. Without Shift the angle is taken as it is.
    EXPECT_NEAR((*HandleDrag::step(state, at(0.27), shift))->rotation(), pi / 12, 1e-9);
    EXPECT_NEAR((*HandleDrag::step(state, at(0.13), shift))->rotation(), 0, 1e-9);
    EXPECT_NEAR((*HandleDrag::step(state, at(pi / 2), free))->rotation(), pi / 2, 1e-9);
}

TEST(HandleDragTest, SpotlightSnapsBackWhenTooThinAndFlipsBeyond)
{
    const auto spot = std::make_shared<SpotlightAnnotation>(QRectF(0, 0, 100, 50));
    const auto state = dragOf(spot, HandleDragState::Kind::resize(ResizeAnchor::right));
    const HandleDrag::Context context { QRectF(0, 0, 400, 300), false, {} };
    // Where a rectangle gives no result, a spotlight that would be too thin returns to its frame
    // of mouse-down.
    EXPECT_EQ(resized(*HandleDrag::step(state, QPointF(3, 25), context)), QRectF(0, 0, 100, 50));
    EXPECT_EQ(resized(*HandleDrag::step(state, QPointF(-30, 25), context)), QRectF(-30, 0, 30, 50));
}

TEST(HandleDragTest, BadgeTipMagnifierSourceAndCurveRules)
{
    const auto badge
        = std::make_shared<NumberAnnotation>(QPointF(0, 0), QPointF(0, 60), QPointF(10, 30), 1, Qt::red, 5);
    const HandleDrag::Context context { QRectF(0, 0, 400, 300), false, {} };
    const auto tip = dragOf(badge, HandleDragState::Kind::of(HandleDragState::KindTag::tip));
    // 19 from the centre is too near for a pointer, so the tip goes and takes the control point
    // with it.
    const auto removed = stepped<NumberAnnotation>(tip, QPointF(0, 19), context);
    ASSERT_NE(removed, nullptr);
    EXPECT_FALSE(removed->tip || removed->controlPoint);
    // Uses the same state as before, which still holds the original badge. Each step starts from
    // that and not from the previous result, so nothing lost on the way stays lost.
    const auto back = stepped<NumberAnnotation>(tip, QPointF(0, 80), context);
    EXPECT_EQ(back->controlPoint, QPointF(10, 30)) << "the bend of mouse-down comes back within the drag";

    const auto lens = std::make_shared<MagnifierAnnotation>(QPointF(100, 100), 30, Qt::red, 3, 2, PointImage());
    const auto source = dragOf(lens, HandleDragState::Kind::of(HandleDragState::KindTag::magnifierSource));
    // The source point is kept inside the canvas of the context: 500 becomes 400 and -20 becomes
    // 0.
    const auto clamped = stepped<MagnifierAnnotation>(source, QPointF(500, -20), context);
    EXPECT_EQ(clamped->sourceCenter, QPointF(400, 0));
    // Only 5 from the lens's centre, so the source joins the lens again and has no point of its
    // own.
    const auto attached = stepped<MagnifierAnnotation>(source, QPointF(105, 100), context);
    EXPECT_FALSE(attached->sourceCenter.has_value());

    const auto resize = dragOf(lens, HandleDragState::Kind::resize(ResizeAnchor::topLeft));
    // The new radius is the distance from the centre to the mouse, whichever anchor is held: 10 is
    // too small and gives nothing, 40 is taken.
    EXPECT_FALSE(HandleDrag::step(resize, QPointF(110, 100), context).has_value());
    EXPECT_DOUBLE_EQ(stepped<MagnifierAnnotation>(resize, QPointF(140, 100), context)->radius, 40);
}

TEST(HandleDragTest, ArrowEndWithShiftAtFortyFiveDegreesBecomesHorizontal)
{
    const auto line = std::make_shared<LineAnnotation>(QPointF(0, 0), QPointF(50, 0), Qt::red, 4);
    const auto state = dragOf(line, HandleDragState::Kind::of(HandleDragState::KindTag::arrowEnd));
    const HandleDrag::Context shift { QRectF(0, 0, 400, 300), true, {} };
    // (30, 30) is exactly between the two axes; the tie goes to horizontal, so x is kept and y
    // returns to that of the start point.
    const auto moved = stepped<LineAnnotation>(state, QPointF(30, 30), shift);
    EXPECT_EQ(moved->endPoint, QPointF(30, 0));
}

using CanvasSelectionModelTest = CanvasFixture;

TEST_F(CanvasSelectionModelTest, InvalidIndexesAreDroppedAndThePrimaryIsChosen)
{
    EditCanvasViewTestAccess::setAnnotations(
        *canvas, { rect(QRectF(0, 0, 10, 10)), rect(QRectF(20, 0, 10, 10)), rect(QRectF(40, 0, 10, 10)) });
    // There are three annotations, so 7 is dropped, and since it was also the primary, the one
    // index left takes over.
    EditCanvasViewTestAccess::select(*canvas, { 1, 7 }, 7);
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 1 }));
    EXPECT_EQ(canvas->primarySelectedIndex(), 1);

    EditCanvasViewTestAccess::select(*canvas, { 0, 2 }, 2);
    EditCanvasViewTestAccess::select(*canvas, { 0, 1, 2 }, std::nullopt);
    EXPECT_EQ(canvas->primarySelectedIndex(), 2) << "the previous primary stays";
    EditCanvasViewTestAccess::select(*canvas, {}, std::nullopt);
    EditCanvasViewTestAccess::select(*canvas, { 0, 2 }, std::nullopt);
    EXPECT_EQ(canvas->primarySelectedIndex(), 2) << "else the largest";

    selectionReports.clear();
    multiReports.clear();
    // Selecting what is already selected sends neither report. The next call goes from two to one,
    // which gives one report of each kind.
    EditCanvasViewTestAccess::select(*canvas, { 0, 2 }, 2);
    EXPECT_TRUE(selectionReports.empty());
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    EXPECT_EQ(multiReports, std::vector<bool> { false });
    ASSERT_EQ(selectionReports.size(), 1u);
    EXPECT_EQ(selectionReports[0], canvas->annotations()[0]);
}

TEST_F(CanvasSelectionModelTest, NumberButtonsClampAndRecordOnlyRealChanges)
{
    EditCanvasViewTestAccess::setAnnotations(
        *canvas, { std::make_shared<NumberAnnotation>(QPointF(100, 150), std::nullopt, std::nullopt, 1, Qt::red, 5) });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    const auto [down, up] = *SelectionChrome::numberButtonRects(*canvas->annotations()[0]);
    // The number is already 1, the smallest, so this click changes nothing and leaves no step.
    press(down.center());
    release(down.center());
    EXPECT_FALSE(canvas->canUndo());
    press(up.center());
    release(up.center());
    EXPECT_EQ(static_cast<const NumberAnnotation&>(*canvas->annotations()[0]).number, 2);
    // The counter moves to one past the new number: 2 gives 3.
    EXPECT_EQ(canvas->numberCounter(), 3);
    EXPECT_TRUE(canvas->canUndo());
}
