/*
 * Runs the editor's colour picker without a real screen sampler, so a test picks a colour by
 * calling a stored completion. The fixture owns one runner and lends it to the editors made by
 * showWithPicker; a pick goes from the toolbar item through the runner to answer, and comes back
 * out to the pasteboard, the history and the editor's style. The tests then read those sinks and
 * the width of the sub toolbar.
 */
#include "Capture/Overlay/ColorPickerRunner.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/TextSubToolbar.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "ToolsFixture.h"
#include "support/overlay/ScriptedColorSampler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Item = ToolbarItemID;

class EditorColorPickerTest : public ::testing::Test, public ToolsFixture {
protected:
    FakePasteboard pasteboard;
    // Filled through the pointer given to the sampler once sampling starts, and empty again after
    // the sampler is closed, so it also tells whether a sampler is waiting.
    ColorSampling::Completion answer;
    std::vector<QString> history;
    // Must stay below the three members above: its callbacks use them through this and by address,
    // and members are destroyed in reverse order, so they outlive the runner.
    ColorPickerRunner runner { ColorPickerRunner::Environment {
        [this] { return std::make_unique<ScriptedColorSampler>(&answer); }, &pasteboard,
        [this](const QString& hex) { history.push_back(hex); } } };

    // The editor gets only a pointer to runner, so the fixture has to outlive the editor returned
    // here.
    std::unique_ptr<EditWindowController> showWithPicker()
    {
        EditorServices s = services();
        s.colorPicker = &runner;
        auto editor = std::make_unique<EditWindowController>(setup(), s);
        editor->show();
        return editor;
    }

    static void click(EditCanvasView& canvas, QPointF canvasPoint)
    {
        const QPointF w = canvas.canvasTransform().toWidget().map(canvasPoint);
        for (const auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            // A release carries NoButton as its button state because Qt reports the buttons still
            // down after the event, while the press includes the left one.
            QMouseEvent event(type, w, w, canvas.mapToGlobal(w), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&canvas, &event);
        }
    }
};

TEST_F(EditorColorPickerTest, APickedColourBecomesTheExtraSwatchOfTheShownBar)
{
    auto editor = showWithPicker();
    editor->performToolbarItem(Item::pen, false);
    ASSERT_EQ(editor->subToolbarView()->width(), 357);
    const QColor drawing = editor->currentStyle().color;

    EXPECT_TRUE(editor->performToolbarItem(Item::colorPicker, false));
    ASSERT_TRUE(runner.isSampling());
    ASSERT_TRUE(answer);
    answer(QColor(0x1A, 0x2B, 0x3C));

    // The pen bar was 357 wide before the pick, so the extra swatch takes 23 more.
    EXPECT_EQ(editor->subToolbarView()->width(), 380) << "rebuilt with the ink bottle";
    EXPECT_EQ(editor->currentStyle().pickedColorSwatch, QColor(0x1A, 0x2B, 0x3C));
    EXPECT_EQ(editor->currentStyle().color, drawing) << "picking does not change the drawing colour";
    EXPECT_EQ(pasteboard.string(), QStringLiteral("#1A2B3C"));
    EXPECT_EQ(history, (std::vector<QString> { QStringLiteral("#1A2B3C") }));

    // Later bars of colour tools carry the swatch too; the text bar grows by one swatch.
    editor->performToolbarItem(Item::text, false);
    // The preferred width is fractional and a widget's width is an integer, so the expectation is
    // rounded up.
    EXPECT_EQ(editor->subToolbarView()->width(),
        static_cast<int>(std::ceil(TextSubToolbar::preferredWidth(QColor(0x1A, 0x2B, 0x3C)))));
    EXPECT_GT(TextSubToolbar::preferredWidth(QColor(0x1A, 0x2B, 0x3C)), TextSubToolbar::preferredWidth(std::nullopt));
}

TEST_F(EditorColorPickerTest, ABarWithoutAColourRowIsLeftAsItIs)
{
    auto editor = showWithPicker();
    editor->performToolbarItem(Item::mosaic, false);
    // Kept to compare by address: the same pointer after the pick means that the bar was not
    // rebuilt.
    QWidget* mosaicBar = editor->subToolbarView();
    ASSERT_NE(mosaicBar, nullptr);
    editor->performToolbarItem(Item::colorPicker, false);
    answer(QColor(Qt::white));
    EXPECT_EQ(editor->subToolbarView(), mosaicBar);
    EXPECT_EQ(editor->currentStyle().pickedColorSwatch, QColor(Qt::white));
    // The pick was stored in the style although the mosaic bar ignored it, so the next pen bar
    // opens at 380 rather than 357.
    editor->performToolbarItem(Item::pen, false);
    EXPECT_EQ(editor->subToolbarView()->width(), 380);
}

TEST_F(EditorColorPickerTest, TextBeingTypedIsCommittedFirst)
{
    auto editor = showWithPicker();
    editor->performToolbarItem(Item::text, false);
    EditCanvasView& canvas = *editor->canvasView();
    click(canvas, QPointF(10, 10));
    EditableTextField* field = canvas.activeTextField();
    ASSERT_NE(field, nullptr);
    // The key code is 0, so the letter reaches the field only as the event's text.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("A"));
    QApplication::sendEvent(field, &press);

    editor->performToolbarItem(Item::colorPicker, false);
    EXPECT_FALSE(canvas.isTextEditing());
    // Asserted before the element access below, which would be out of range if the text had been
    // dropped.
    ASSERT_EQ(canvas.annotations().size(), 1u);
    EXPECT_EQ(static_cast<const TextAnnotation&>(*canvas.annotations()[0]).text, QStringLiteral("A"));
}

TEST_F(EditorColorPickerTest, TearingDownClosesItsSamplerWithoutTakingTheColour)
{
    auto editor = showWithPicker();
    editor->performToolbarItem(Item::colorPicker, false);
    ASSERT_TRUE(editor->isPickingColor());
    // A second request while one samples is ignored.
    editor->performToolbarItem(Item::colorPicker, false);
    EXPECT_TRUE(runner.isSampling());

    editor->tearDown();
    EXPECT_FALSE(runner.isSampling());
    EXPECT_FALSE(answer) << "the sampler was closed";
    EXPECT_FALSE(editor->currentStyle().pickedColorSwatch);
    EXPECT_FALSE(pasteboard.string());
    // The runner outlives the editor, so after the teardown it must be free to accept another run.
    EXPECT_TRUE(runner.run(nullptr, {}, {}));
}

TEST_F(EditorColorPickerTest, WithoutAPickerTheItemIsDisabled)
{
    auto withPicker = showWithPicker();
    EXPECT_TRUE(withPicker->isAvailable(Item::colorPicker));
    withPicker->tearDown();
    auto without = showTools(setup());
    EXPECT_FALSE(without->isAvailable(Item::colorPicker));
    EXPECT_FALSE(without->performToolbarItem(Item::colorPicker, false));
    EXPECT_FALSE(runner.isSampling());
}

} // namespace
