/*
 * Exercises the editor's toolbar strip on its own, with a fake hotkey source and callbacks that
 * record into local vectors. A strip is built from an item list, an orientation and hotkeys; the
 * tests then look up frames, buttons or the drag handle by item and check geometry, selection and
 * enabling. Synthetic mouse events go straight to a child widget, and what comes back through the
 * strip's callbacks is compared with the recorded lists. Most tests create scoped defaults before
 * the strip, so they come first in each body.
 */
#include "Editor/Window/MoveSelectionDragHandle.h"
#include "Editor/Window/ToolButton.h"
#include "Editor/Toolbar/ToolbarLayout.h"
#include "Editor/Window/ToolbarView.h"
#include "support/editor/FakeEditorShortcutHotkeys.h"
#include "UI/AccentGreen.h"
#include "UI/ToolTipWindow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

using Item = ToolbarItemID;
using Orientation = ToolbarView::Orientation;

// Delivers the event synchronously, so a test can check the result on the next line. The changed
// button is the left one even for moves; what counts as held is passed separately in buttons,
// which is why a release passes NoButton.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButtons buttons)
{
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(ToolbarViewTest, LengthsFollowTheItemCount)
{
    // A length is 46 per item plus 24: 40 for the button, 6 between neighbours and 15 at each end.
    // One item gives 70, seven give 346, 23 give 1082. With no items the sum would be 24, so the
    // length stays at the strip's thickness of 52.
    EXPECT_EQ(ToolbarView::preferredSize(0, Orientation::horizontal), QSizeF(52, 52));
    EXPECT_EQ(ToolbarView::preferredSize(1, Orientation::horizontal), QSizeF(70, 52));
    EXPECT_EQ(ToolbarView::preferredSize(7, Orientation::vertical), QSizeF(52, 346));
    EXPECT_EQ(ToolbarView::preferredSize(23, Orientation::horizontal), QSizeF(1082, 52));
    const auto& layout = ToolbarLayout::defaultLayout();
    EXPECT_EQ(ToolbarView::preferredSize(layout.primary.size(), Orientation::horizontal).width(), 1082);
    EXPECT_EQ(ToolbarView::preferredSize(layout.side.size(), Orientation::vertical).height(), 346);
}

TEST(ToolbarViewTest, BuildsOneViewPerItemFirstItemAtTheTopOfAVerticalStrip)
{
    TestSupport::ScopedDefaults defaults;
    FakeEditorShortcutHotkeys hotkeys;
    const auto& layout = ToolbarLayout::defaultLayout();
    ToolbarView side(layout.side, Orientation::vertical, hotkeys, {});
    EXPECT_EQ(side.size(), QSize(52, 346));
    // Frames count y from the bottom. The first item sits 15 under the top edge, so its origin is
    // 346 - 15 - 40 = 291; six steps of 46 further down the last one ends at 15.
    EXPECT_EQ(side.frame(Item::scrollCapture), QRectF(6, 346 - 55, 40, 40));
    EXPECT_EQ(side.frame(Item::confirm), QRectF(6, 346 - 55 - 6 * 46, 40, 40));
    EXPECT_FALSE(side.frame(Item::rectangle).has_value());
    EXPECT_EQ(side.view(Item::confirm)->objectName(), QStringLiteral("vistel.toolbar.confirm"));
    EXPECT_EQ(side.button(Item::close)->stateColor(), ToolbarItems::toolbarDangerRed());
    EXPECT_EQ(side.button(Item::confirm)->stateColor(), accentGreen());

    ToolbarView primary(layout.primary, Orientation::horizontal, hotkeys, {});
    EXPECT_EQ(primary.frame(Item::ellipse), QRectF(15 + 46, 6, 40, 40));
    // The move item is shown as a drag handle, so asking for its button gives null.
    EXPECT_NE(primary.moveHandle(), nullptr);
    EXPECT_EQ(primary.button(Item::moveSelection), nullptr);
    EXPECT_TRUE(primary.button(Item::rectangle)->hoverTip().endsWith(QStringLiteral(" (R)")));
}

TEST(ToolbarViewTest, ClicksSelectionAndEnabling)
{
    TestSupport::ScopedDefaults defaults;
    FakeEditorShortcutHotkeys hotkeys;
    ToolbarView strip({ Item::rectangle, Item::text, Item::beautify, Item::upload, Item::moveSelection, Item::undo },
        Orientation::horizontal, hotkeys, { .uploadAvailable = false });
    std::vector<Item> triggered;
    strip.onItemTriggered = [&](Item item) { triggered.push_back(item); };

    strip.button(Item::rectangle)->click();
    strip.button(Item::upload)->click(); // disabled: sends nothing
    EXPECT_EQ(triggered, std::vector<Item> { Item::rectangle });
    EXPECT_DOUBLE_EQ(strip.button(Item::upload)->viewAlpha(), 0.35);

    // An active item keeps its highlight through selection changes: beautify stays selected while
    // the tool moves to text and then to none.
    strip.setActive(true, Item::beautify);
    strip.updateSelection(Item::text);
    EXPECT_TRUE(strip.button(Item::text)->isSelected());
    EXPECT_FALSE(strip.button(Item::rectangle)->isSelected());
    EXPECT_TRUE(strip.button(Item::beautify)->isSelected());
    strip.updateSelection(std::nullopt);
    EXPECT_FALSE(strip.button(Item::text)->isSelected());
    EXPECT_TRUE(strip.button(Item::beautify)->isSelected());

    strip.setEnabled(false, Item::undo);
    EXPECT_FALSE(strip.button(Item::undo)->isEnabled());
    EXPECT_DOUBLE_EQ(strip.button(Item::undo)->viewAlpha(), 0.35);
    strip.setEnabled(true, Item::undo);
    EXPECT_DOUBLE_EQ(strip.button(Item::undo)->viewAlpha(), 1.0);
    strip.setEnabled(false, Item::moveSelection); // not a button: nothing happens
    strip.setEnabled(false, Item::confirm); // not shown
    EXPECT_TRUE(strip.moveHandle()->isEnabled());
}

TEST(ToolbarViewTest, HandleDragsReportCumulativeOffsetsUpwardsAndNeverTrigger)
{
    TestSupport::ScopedDefaults defaults;
    FakeEditorShortcutHotkeys hotkeys;
    ToolbarView strip({ Item::moveSelection }, Orientation::horizontal, hotkeys, {});
    std::vector<QString> events;
    std::vector<QSizeF> offsets;
    strip.onItemTriggered = [&](Item) { events.push_back("triggered"); };
    strip.onMoveSelectionStart = [&] { events.push_back("start"); };
    strip.onMoveSelectionDrag = [&](QSizeF offset) { offsets.push_back(offset); };
    strip.onMoveSelectionEnd = [&] { events.push_back("end"); };
    MoveSelectionDragHandle* handle = strip.moveHandle();

    // A move with the button held but no press before it has no starting point to measure from, so
    // it must report nothing.
    sendMouse(handle, QEvent::MouseMove, QPointF(5, 5), Qt::LeftButton); // no press: no offset
    EXPECT_TRUE(offsets.empty());
    sendMouse(handle, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    EXPECT_TRUE(handle->isPressed());
    sendMouse(handle, QEvent::MouseMove, QPointF(14, 7), Qt::LeftButton);
    sendMouse(handle, QEvent::MouseMove, QPointF(20, 30), Qt::LeftButton);
    sendMouse(handle, QEvent::MouseButtonRelease, QPointF(20, 30), Qt::NoButton);
    EXPECT_FALSE(handle->isPressed());
    EXPECT_EQ(events, (std::vector<QString> { "start", "end" }));
    // Offsets run from the press at (10, 10), not from the previous move, and y is flipped to
    // point up: (14, 7) gives (4, 3) and (20, 30) gives (10, -20).
    EXPECT_EQ(offsets, (std::vector<QSizeF> { QSizeF(4, 3), QSizeF(10, -20) }));
}

TEST(ToolbarViewTest, HoverTipWaitsForTheDelayAndGoesOnPress)
{
    TestSupport::ScopedDefaults defaults;
    FakeEditorShortcutHotkeys hotkeys;
    ToolbarView strip({ Item::rectangle }, Orientation::horizontal, hotkeys, {});
    strip.show();
    ToolButton* button = strip.button(Item::rectangle);
    QEnterEvent enter(QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(ToolTipWindow::isPending());
    // The tip appears only after a delay, so the test polls for it; the assertion stops the test
    // before the next line would dereference a null tip.
    ASSERT_TRUE(TestSupport::waitUntil([] { return ToolTipWindow::current() != nullptr; }));
    EXPECT_EQ(ToolTipWindow::current()->text(), button->hoverTip());
    sendMouse(button, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton);
    EXPECT_FALSE(ToolTipWindow::isPending());
    EXPECT_TRUE(TestSupport::waitUntil([] { return ToolTipWindow::current() == nullptr; }));
}

} // namespace
