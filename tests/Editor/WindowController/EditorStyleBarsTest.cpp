/*
 * Checks the style bars shown beside the editor's toolbar: their size and place, and how their
 * controls reach the canvas, the undo stack and the stored defaults. A test selects a tool, casts
 * the sub toolbar to the type it expects, sends mouse events or calls its callback, and reads the
 * result from the canvas or the defaults. Bars can be replaced when a tool is performed, so
 * pointers to them are fetched again after such a step.
 */
#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/ColorSizeSubToolbar.h"
#include "Editor/Window/EmojiSubToolbar.h"
#include "Editor/Window/MosaicSubToolbar.h"
#include "Editor/Window/RotationSubToolbar.h"
#include "Editor/Window/ShapeFillModeSegmentedControl.h"
#include "Editor/Window/SpotlightSubToolbar.h"
#include "Editor/Window/TextSubToolbar.h"
#include "Editor/Window/ToolButton.h"
#include "Editor/Window/ToolbarView.h"
#include "ToolsFixture.h"
#include "UI/YUpGeometry.h"
#include "Utilities/EditorStyleDefaults.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

using Item = ToolbarItemID;

// Turns the widget's y-down geometry into the host's y-up coordinates, where y() is the lower edge
// of the frame and y() + height() the upper one.
QRectF viewFrame(const QWidget& widget, const SelectionView& host)
{
    return YUpGeometry::widgetToView(QRectF(widget.geometry()), host.height());
}

// Appends the annotation and makes it the sole and primary selection by replacing the canvas
// state. This adds no undo step, so a test can count the steps of the edit that follows.
void addSelected(EditCanvasView& canvas, AnnotationPtr annotation)
{
    EditCanvasRestorableState state = canvas.restorableState();
    state.annotations.push_back(std::move(annotation));
    // The new annotation is the last one, so its index is the new size less one: with two already
    // there it gets index 2.
    state.selectedIndexes = { static_cast<int>(state.annotations.size()) - 1 };
    state.primarySelectedIndex = static_cast<int>(state.annotations.size()) - 1;
    canvas.restoreState(state);
}

// The width of 4 matters to the slider test, which expects undo to bring exactly that value back.
AnnotationPtr rect()
{
    return std::make_shared<RectAnnotation>(QRectF(10, 10, 40, 20), EditorStyleDefaults::paletteColors()[0], 4,
        ShapeFillMode::none, ShapeStrokeStyle::standard, RoughShapeStyle {});
}

// Presses at the first x, moves through the others and releases at the last one, all at half the
// slider's height. The positions are in the slider's own coordinates.
void dragSlider(HUDSlider& slider, std::initializer_list<double> xs)
{
    bool first = true;
    double last = 0;
    for (const double x : xs) {
        const QPointF p(x, slider.height() / 2.0);
        QMouseEvent event(first ? QEvent::MouseButtonPress : QEvent::MouseMove, p, slider.mapToGlobal(p),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
        first = false;
        last = x;
    }
    const QPointF p(last, slider.height() / 2.0);
    QMouseEvent release(
        QEvent::MouseButtonRelease, p, slider.mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &release);
}

TEST(EditorStyleBarsTest, EachToolGetsItsBarSizedAndPlacedUnderTheToolbar)
{
    ToolsFixture f;
    auto editor = f.showTools(f.setup());
    struct Case {
        Item item;
        QSizeF size;
    };
    // The width of the text bar is computed by its class, so the expected value is asked for
    // instead of being written as a number.
    const double text = TextSubToolbar::preferredWidth(std::nullopt);
    const Case cases[] = {
        { Item::pen, QSizeF(357, 36) },
        { Item::arrow, QSizeF(492, 36) },
        { Item::mosaic, QSizeF(252, 36) },
        { Item::emoji, QSizeF(390, 42) },
        { Item::text, QSizeF(std::ceil(text), 36) },
        { Item::numbered, QSizeF(357, 36) },
    };
    for (const Case& c : cases) {
        editor->performToolbarItem(c.item, false);
        QWidget* bar = editor->subToolbarView();
        ASSERT_NE(bar, nullptr) << ToolbarItems::titleKey(c.item).toStdString();
        EXPECT_EQ(QSizeF(bar->size()), c.size) << ToolbarItems::titleKey(c.item).toStdString();
        const QRectF toolbar = viewFrame(*editor->toolbarView(), f.host);
        const QRectF frame = viewFrame(*bar, f.host);
        // In y-up coordinates this puts the bar's upper edge 4 points below the toolbar's lower
        // edge.
        EXPECT_EQ(frame.y() + frame.height(), toolbar.y() - 4);
        // The bar is centred under the toolbar but kept 8 points from the sides of the host: with
        // a host 800 wide, the arrow bar of 492 can have its centre between 8 + 246 = 254 and 800
        // - 8 - 246 = 546. The tolerance covers rounding to whole widget positions.
        EXPECT_NEAR(frame.center().x(),
            std::clamp(toolbar.center().x(), 8 + frame.width() / 2, f.host.width() - 8 - frame.width() / 2), 0.5);
    }
    // The eraser has no style bar, so the one from the previous tool has to go.
    editor->performToolbarItem(Item::eraser, false);
    EXPECT_EQ(editor->subToolbarView(), nullptr);
}

TEST(EditorStyleBarsTest, BarGoesOverTheToolbarWithoutRoomAndFortyFurtherWithBeautify)
{
    ToolsFixture f;
    // A selection near the bottom: its toolbar is 10 points from the bottom edge.
    const double screenHeight = f.screenSize().height();
    auto editor = f.showTools(f.setup(QRectF(100, screenHeight - 130, 300, 60)));
    editor->performToolbarItem(Item::pen, false);
    const QRectF toolbar = viewFrame(*editor->toolbarView(), f.host);
    // Guards the premise: with less than 48 points below the toolbar, a bar 36 high with its gap
    // of 4 would end less than 8 points from the bottom edge.
    ASSERT_LT(toolbar.y(), 48);
    // Above the toolbar the gap is the same 4 points, now between the toolbar's upper edge and the
    // bar's lower one.
    EXPECT_EQ(viewFrame(*editor->subToolbarView(), f.host).y(), toolbar.y() + toolbar.height() + 4);

    // A second fixture gives the beautify case its own host view and defaults, untouched by the
    // pen bar above.
    ToolsFixture g;
    auto framed = g.showTools(g.setup(QRectF(100, 100, 300, 150)));
    framed->performToolbarItem(Item::beautify, false);
    ASSERT_TRUE(framed->isBeautifyActive());
    framed->performToolbarItem(Item::pen, false);
    const QRectF strip = viewFrame(*framed->toolbarView(), g.host);
    const QRectF bar = viewFrame(*framed->subToolbarView(), g.host);
    // The beautify bar sits nearer the toolbar, from 40 to 4 points below it. The pen bar's upper
    // edge is at 44, which leaves another gap of 4 between the two bars.
    EXPECT_EQ(bar.y() + bar.height(), strip.y() - 44);
    ASSERT_NE(framed->beautifySubToolbarView(), nullptr);
    EXPECT_EQ(viewFrame(*framed->beautifySubToolbarView(), g.host).y() + 36, strip.y() - 4);
}

TEST(EditorStyleBarsTest, SliderDragOnOneSelectedAnnotationIsOneUndoStep)
{
    ToolsFixture f;
    auto editor = f.showTools(f.setup());
    EditCanvasView* canvas = editor->canvasView();
    editor->performToolbarItem(Item::pen, false);
    auto* bar = qobject_cast<ColorSizeSubToolbar*>(editor->subToolbarView());
    ASSERT_NE(bar, nullptr);
    HUDSlider* slider = bar->sizeSlider();
    // A copy, so it stays usable for the second drag after the bar has been fetched again.
    const QRectF track = slider->trackRect();

    // Nothing selected: only the remembered width changes.
    dragSlider(*slider, { track.left(), track.center().x(), track.right() });
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_EQ(f.defaults.db().doubleForKey(QStringLiteral("lastEditorLineWidth")), 16);
    EXPECT_EQ(canvas->currentLineWidth(), 16);

    addSelected(*canvas, rect());
    editor->performToolbarItem(Item::pen, false);
    bar = qobject_cast<ColorSizeSubToolbar*>(editor->subToolbarView());
    // The release point sets the final value. On a linear scale from 1 to 16, 0.6 of the track
    // gives 1 + 0.6 x 15 = 10.
    dragSlider(*bar->sizeSlider(), { track.left(), track.center().x(), track.left() + track.width() * 0.6 });
    ASSERT_TRUE(canvas->canUndo());
    EXPECT_NEAR(std::dynamic_pointer_cast<const RectAnnotation>(canvas->annotations().back())->lineWidth, 10, 1e-9);
    // One undo returns to the original 4 and empties the stack, so the positions passed during the
    // drag left no steps of their own.
    EXPECT_TRUE(canvas->undo());
    EXPECT_EQ(std::dynamic_pointer_cast<const RectAnnotation>(canvas->annotations().back())->lineWidth, 4);
    EXPECT_FALSE(canvas->canUndo());
}

TEST(EditorStyleBarsTest, TheFillKeyShowsTheNewModeOnTheShapeBar)
{
    constexpr quint32 kF = 3;
    ToolsFixture f;
    auto editor = f.showTools(f.setup());
    for (const EditTool tool : { EditTool::rectangle, EditTool::ellipse }) {
        editor->selectTool(tool);
        // The key steps through the modes in this order from none. The third press is back at
        // none, so the ellipse starts where the rectangle did.
        for (const ShapeFillMode mode : { ShapeFillMode::opaque, ShapeFillMode::translucent, ShapeFillMode::none }) {
            ASSERT_TRUE(editor->handleEditorShortcut({ kF, 0, false }));
            // Fetched after each press, so the check holds whether the bar was updated or rebuilt.
            auto* bar = qobject_cast<ColorSizeSubToolbar*>(editor->subToolbarView());
            ASSERT_NE(bar, nullptr);
            ASSERT_NE(bar->shapeFillModeControl(), nullptr);
            EXPECT_EQ(bar->shapeFillModeControl()->selectedMode(), mode);
            EXPECT_EQ(bar->currentShapeFillMode(), mode);
        }
    }
}

TEST(EditorStyleBarsTest, UndoAndRedoPutTheSpotlightSliderAtTheRestoredDimming)
{
    ToolsFixture f;
    auto editor = f.showTools(f.setup());
    EditCanvasView* canvas = editor->canvasView();
    addSelected(*canvas, std::make_shared<SpotlightAnnotation>(QRectF(10, 10, 40, 20)));
    editor->selectTool(EditTool::spotlight);
    auto* bar = qobject_cast<SpotlightSubToolbar*>(editor->subToolbarView());
    ASSERT_NE(bar, nullptr);
    HUDSlider* slider = bar->slider();
    const double before = canvas->spotlightBackgroundBrightness();
    const QRectF track = slider->trackRect();
    dragSlider(*slider, { track.center().x(), track.right() });
    const double after = canvas->spotlightBackgroundBrightness();
    ASSERT_EQ(after, 100);
    // If the drag had not changed the value, the undo and redo checks below could not tell the two
    // states apart.
    ASSERT_NE(after, before);

    // Goes back, forward and back again, so the slider is checked after a redo as well as after an
    // undo.
    const struct {
        bool undo;
        double expected;
    } steps[] = { { true, before }, { false, after }, { true, before } };
    for (const auto& step : steps) {
        ASSERT_TRUE(step.undo ? canvas->undo() : canvas->redo());
        EXPECT_EQ(canvas->spotlightBackgroundBrightness(), step.expected);
        // The same bar is still shown, its knob where the canvas is.
        EXPECT_EQ(editor->subToolbarView(), bar);
        EXPECT_EQ(slider->doubleValue(), step.expected);
    }
}

TEST(EditorStyleBarsTest, ASwatchRecoloursTheSelectionOnceAndTheSameColourAddsNoStep)
{
    ToolsFixture f;
    auto editor = f.showTools(f.setup());
    EditCanvasView* canvas = editor->canvasView();
    addSelected(*canvas,
        std::make_shared<ArrowAnnotation>(
            QPointF(10, 10), QPointF(60, 30), EditorStyleDefaults::paletteColors()[0], 4, ArrowStyle::tapered));
    editor->performToolbarItem(Item::arrow, false);
    auto* bar = qobject_cast<ColorSizeSubToolbar*>(editor->subToolbarView());
    ASSERT_NE(bar, nullptr);
    // A press alone is enough to choose a swatch, so no release is sent.
    const auto tap = [&](int index) {
        QWidget* swatch = bar->colorButtons()[static_cast<std::size_t>(index)];
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(9, 9), swatch->mapToGlobal(QPointF(9, 9)), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(swatch, &press);
    };
    // Swatch 0 is the colour the arrow already has, so recolouring must not record a step.
    tap(0);
    EXPECT_FALSE(canvas->canUndo());
    tap(1);
    ASSERT_TRUE(canvas->canUndo());
    EXPECT_EQ(std::dynamic_pointer_cast<const ArrowAnnotation>(canvas->annotations().back())->color,
        EditorStyleDefaults::paletteColors()[1]);
    // The stack is empty after a single undo, so the second swatch recorded one step only.
    canvas->undo();
    EXPECT_FALSE(canvas->canUndo());
}

TEST(EditorStyleBarsTest, RotateItemTogglesItsBarAndGivesBackTheToolsBar)
{
    ToolsFixture f;
    auto editor = f.showTools(f.setup());
    editor->performToolbarItem(Item::rectangle, false);
    editor->performToolbarItem(Item::rotate, false);
    EXPECT_NE(qobject_cast<RotationSubToolbar*>(editor->subToolbarView()), nullptr);
    // Opening the rotation bar gives up the rectangle tool, which is why closing the bar below
    // leaves no sub toolbar at all.
    EXPECT_EQ(editor->activeTool(), EditTool::none);
    editor->performToolbarItem(Item::rotate, false);
    EXPECT_EQ(editor->subToolbarView(), nullptr);
    editor->performToolbarItem(Item::rotate, false);
    // Choosing a tool while the rotation bar is open replaces that bar directly, without
    // performing the rotate item again.
    editor->performToolbarItem(Item::ellipse, false);
    EXPECT_NE(qobject_cast<ColorSizeSubToolbar*>(editor->subToolbarView()), nullptr);
    // Passes if the strip has no rotate button or has one that is not selected; the null test
    // comes first so a missing button is not dereferenced.
    EXPECT_FALSE(editor->toolbarView()->button(Item::rotate) != nullptr
        && editor->toolbarView()->button(Item::rotate)->isSelected());
}

TEST(EditorStyleBarsTest, MosaicSwitchReachesTheSettingsAndStrengthsAreStored)
{
    ToolsFixture f;
    auto editor = f.showTools(f.setup());
    editor->performToolbarItem(Item::mosaic, false);
    auto* bar = qobject_cast<MosaicSubToolbar*>(editor->subToolbarView());
    ASSERT_NE(bar, nullptr);
    // Calls the bar's callback directly, which tests the path from the bar to the stored settings
    // without depending on where its controls are.
    bar->onSettingsChanged(MosaicStyle::blur, 12, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(f.defaults.db().stringForKey(QStringLiteral("mosaicStyle")), QStringLiteral("blur"));
    EXPECT_EQ(f.defaults.db().doubleForKey(QStringLiteral("mosaicBlurRadius")), 12);
    // The style decides which key receives the strength: 12 went to the blur radius, and this one
    // goes to the block size, where 100 is limited to 48.
    bar->onSettingsChanged(MosaicStyle::pixelate, 100, 3);
    EXPECT_EQ(f.defaults.db().doubleForKey(QStringLiteral("mosaicBlockSize")), 48);
    EXPECT_EQ(editor->canvasView()->currentMosaicStyle(), MosaicStyle::pixelate);
}

} // namespace
