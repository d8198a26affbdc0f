/*
 * Checks how the toolbar is arranged, how its shortcuts are recorded and how the preview draws the
 * result. Tiles are dragged between the primary, side and hidden grids, and each drop is followed
 * to the stored layout. Shortcuts go through the pane to the registry and are kept apart from the
 * layout, so each has its own reset. The preview tests compare sizes and strip positions with
 * fixed numbers and then turn the wheel to see that hidden items can be reached and that scrolling
 * stops at the ends.
 */
#include "Editor/Toolbar/EditorDefaults.h"
#include "Editor/Toolbar/EditorShortcutRegistry.h"
#include "Settings/EditorShortcutActionButton.h"
#include "Settings/ToolbarItemTile.h"
#include "Settings/ToolbarLayoutPreviewView.h"
#include "Settings/ToolbarPreviewScrollView.h"
#include "Settings/ToolbarPreviewStripView.h"
#include "Settings/ToolbarSettingsPane.h"
#include "Settings/ToolbarSlotGridView.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

const QString kLayoutKey = QStringLiteral("editor.toolbarLayout");

// Finds an action by its localized text and returns null when the menu has none, so callers can
// also use it to check that an entry is absent.
QAction* menuAction(QMenu* menu, const char* key)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == Localizer::string(QLatin1String(key))) {
            return action;
        }
    }
    return nullptr;
}

// Presses a tile, moves the pointer to a point of another widget and lets go.
void drag(ToolbarItemTile* tile, QWidget* target, QPoint targetPoint)
{
    const QPoint start = tile->rect().center();
    QTest::mousePress(tile, Qt::LeftButton, {}, start);
    QTest::mouseMove(tile, start + QPoint(1, 0));
    // A pressed widget keeps receiving the mouse in Qt, so the tile gets the move and the release
    // even over another widget. The target is therefore mapped into the tile's own coordinates,
    // and only after the first move, so the result fits wherever the tile is by then.
    const QPoint end = tile->mapFromGlobal(target->mapToGlobal(targetPoint));
    QTest::mouseMove(tile, end);
    QTest::mouseRelease(tile, Qt::LeftButton, {}, end);
}

// The pane is created without a parent, and adding it to the layout hands it to window_, which
// deletes it. defaults_ is declared first, so it is in place before the pane is built and is
// released last.
class ToolbarSettingsPaneTest : public ::testing::Test {
protected:
    ToolbarSettingsPaneTest()
    {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(pane_);
        // The stretch takes the height the pane does not need and leaves free space at the bottom
        // of the window, where a drop can miss the grids.
        layout->addStretch(1);
        window_.resize(470, 900);
        window_.show();
    }

    TestSupport::ScopedDefaults defaults_;
    QWidget window_;
    ToolbarSettingsPane* pane_ = new ToolbarSettingsPane;
};

} // namespace

TEST(ToolbarSlotGridViewTest, ColumnsAndHeightFollowTheWidthAndTheItems)
{
    // The numbers fit cells of 34 with gaps of 8: ten columns need 10 * 34 + 9 * 8 = 412, so 411
    // gives nine. Two need 76, and a width too small for one cell still gives one column, never
    // zero.
    const std::pair<int, int> widths[]
        = { { 0, 1 }, { 33, 1 }, { 34, 1 }, { 75, 1 }, { 76, 2 }, { 412, 10 }, { 411, 9 } };
    for (const auto& [width, columns] : widths) {
        EXPECT_EQ(ToolbarSlotGridView::columnsForWidth(width), columns) << width;
    }
    QWidget window;
    auto* grid = new ToolbarSlotGridView(&window);
    grid->setFixedWidth(412);
    window.show();
    // An empty grid already has the height of two rows, which leaves room to drop into it.
    EXPECT_EQ(grid->height(), 96);
    std::vector<ToolbarItemID> items(
        ToolbarLayout::canonicalOrder().begin(), ToolbarLayout::canonicalOrder().begin() + 20);
    grid->setItems(items);
    EXPECT_EQ(grid->columns(), 10);
    EXPECT_EQ(grid->height(), 96) << "up to two full rows";
    // Twenty items fill two rows of ten, so position 20 lies in a third row. The height grows by
    // one row, from 96 to 148, and goes back once the indicator is gone.
    grid->setDropIndicator(20);
    EXPECT_EQ(grid->height(), 148) << "an indicator after a full last row adds a row";
    grid->setDropIndicator(std::nullopt);
    EXPECT_EQ(grid->height(), 96);
    struct Point {
        QPoint at;
        int index;
    };
    // Near the first cell x = 20 inserts before it and x = 30 after it. In the second row the ten
    // items above are added, so x = 30 gives 11. Points outside are clamped: above and to the left
    // gives 0, and far below gives 20, the end of the list.
    for (const Point p : { Point { { -30, -30 }, 0 }, Point { { 20, 10 }, 0 }, Point { { 30, 10 }, 1 },
             Point { { 411, 10 }, 10 }, Point { { 30, 60 }, 11 }, Point { { 30, 500 }, 20 } }) {
        EXPECT_EQ(grid->insertionIndex(p.at), p.index) << p.at.x() << "," << p.at.y();
    }
}

TEST_F(ToolbarSettingsPaneTest, AClickAsksForTheShortcutAndWritesNoLayout)
{
    std::optional<ToolbarItemID> edited;
    pane_->primaryGrid()->onShortcutEdit = [&edited](ToolbarItemID item) { edited = item; };
    const std::vector<ToolbarItemID> before = pane_->primaryGrid()->items();
    ToolbarItemTile* tile = pane_->primaryGrid()->tile(before[2]);
    // Press and release at the same point count as a click. The absent layout key shows that this
    // did not pass through the drop path, which always writes.
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    EXPECT_EQ(edited, before[2]);
    EXPECT_EQ(pane_->primaryGrid()->items(), before);
    EXPECT_FALSE(defaults_.db().contains(kLayoutKey));
}

TEST_F(ToolbarSettingsPaneTest, EveryDropWritesTheLayoutEvenBackInPlace)
{
    const std::vector<ToolbarItemID> primary = pane_->primaryGrid()->items();
    // The point (5, 895) is near the bottom edge of the 900 high window, outside the grids. The
    // order stays the same, but the key is written all the same.
    drag(pane_->primaryGrid()->tile(primary[1]), &window_, QPoint(5, 895));
    EXPECT_EQ(pane_->primaryGrid()->items(), primary) << "dropped outside every grid: back in place";
    EXPECT_TRUE(defaults_.db().contains(kLayoutKey));

    drag(pane_->primaryGrid()->tile(primary[0]), pane_->hiddenGrid(), QPoint(5, 5));
    EXPECT_EQ(pane_->hiddenGrid()->items(), std::vector { primary[0] });
    EXPECT_EQ(Defaults::toolbarLayout().hidden, std::vector { primary[0] });
    EXPECT_EQ(Defaults::toolbarLayout().primary.front(), primary[1]);
}

TEST_F(ToolbarSettingsPaneTest, EveryItemMayBeHidden)
{
    for (ToolbarSlotGridView* grid : { pane_->primaryGrid(), pane_->sideGrid() }) {
        // The items are read anew on each pass. Each drop must take one item out of the grid,
        // since otherwise this loop would not end.
        while (!grid->items().empty()) {
            drag(grid->tile(grid->items().front()), pane_->hiddenGrid(), QPoint(2, 2));
        }
    }
    const ToolbarLayout stored = Defaults::toolbarLayout();
    // Empty lists have to survive the way through the store. Filling them up with defaults on
    // reading would make it impossible to hide everything.
    EXPECT_TRUE(stored.primary.empty());
    EXPECT_TRUE(stored.side.empty());
    EXPECT_EQ(stored.hidden.size(), ToolbarLayout::canonicalOrder().size());
    const auto dictionary = defaults_.db().stringListMapForKey(kLayoutKey);
    ASSERT_TRUE(dictionary);
    EXPECT_TRUE(dictionary->value(QStringLiteral("primary")).isEmpty());
    EXPECT_TRUE(dictionary->value(QStringLiteral("side")).isEmpty());

    pane_->resetLayout();
    EXPECT_EQ(Defaults::toolbarLayout(), ToolbarLayout::defaultLayout());
    EXPECT_EQ(pane_->primaryGrid()->items(), ToolbarLayout::defaultLayout().primary);
}

TEST_F(ToolbarSettingsPaneTest, RecordingFollowsTheClickedTileAndTheKeyDecides)
{
    const auto rectangle = EditorShortcutAction::toolbar(ToolbarItemID::rectangle);
    const auto ellipse = EditorShortcutAction::toolbar(ToolbarItemID::ellipse);
    ToolbarItemTile* rectangleTile = pane_->primaryGrid()->tile(ToolbarItemID::rectangle);
    ToolbarItemTile* ellipseTile = pane_->primaryGrid()->tile(ToolbarItemID::ellipse);
    ASSERT_TRUE(rectangleTile && ellipseTile);
    // Kept to check that ending a recording brings back exactly the hint shown before it.
    const QString idleHint = pane_->shortcutHint()->text();

    QTest::mouseClick(rectangleTile, Qt::LeftButton);
    EXPECT_TRUE(pane_->recordingAction() == rectangle);
    EXPECT_TRUE(rectangleTile->isRecordingShortcut());
    EXPECT_TRUE(pane_->shortcutHint()->text().contains(ToolbarItems::localizedTitle(ToolbarItemID::rectangle)));
    // Another tile takes the recording over; the same tile again ends it.
    QTest::mouseClick(ellipseTile, Qt::LeftButton);
    EXPECT_TRUE(pane_->recordingAction() == ellipse);
    EXPECT_FALSE(rectangleTile->isRecordingShortcut());
    QTest::mouseClick(ellipseTile, Qt::LeftButton);
    EXPECT_FALSE(pane_->recordingAction());
    // Ending the recording must also remove the key monitor, or later keys would still be caught.
    EXPECT_FALSE(pane_->hasKeyMonitor());
    EXPECT_EQ(pane_->shortcutHint()->text(), idleHint);

    // While recording, the key goes to the recorder and no further.
    QLineEdit field(&window_);
    field.show();
    field.setFocus();
    QTest::mouseClick(rectangleTile, Qt::LeftButton);
    // The key is sent to the focused field and not to the pane, so the recorder can only see it by
    // watching keys across widgets. One key is enough to end the recording.
    QTest::keyClick(&field, Qt::Key_F7);
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_FALSE(pane_->recordingAction());
    const auto stored = EditorShortcutRegistry::binding(rectangle);
    ASSERT_TRUE(stored);
    // The stored code is 98 and not the value of Qt::Key_F7, so the key is translated before it is
    // stored.
    EXPECT_EQ(stored->keyCode, 98u);
    EXPECT_EQ(rectangleTile->badgeText(), QStringLiteral("F7"));
    // The layout is no business of the shortcuts.
    EXPECT_FALSE(defaults_.db().contains(kLayoutKey));
}

TEST_F(ToolbarSettingsPaneTest, TheMenuClearsAndRestoresAndTheResetsStayApart)
{
    const auto rectangle = EditorShortcutAction::toolbar(ToolbarItemID::rectangle);
    ToolbarItemTile* tile = pane_->primaryGrid()->tile(ToolbarItemID::rectangle);
    ASSERT_TRUE(EditorShortcutRegistry::binding(rectangle)) << "the rectangle has a default key";
    QMenu* menu = pane_->showShortcutContextMenu(rectangle, tile, QPoint());
    EXPECT_TRUE(menuAction(menu, "toolbarSettingsShortcutRecord"));
    EXPECT_FALSE(menuAction(menu, "toolbarSettingsShortcutRestore")) << "nothing to restore yet";
    ASSERT_TRUE(menuAction(menu, "toolbarSettingsShortcutClear"));
    menuAction(menu, "toolbarSettingsShortcutClear")->trigger();
    // Triggering an action from code does not close the menu, so it is closed by hand before the
    // next one opens.
    menu->close();
    EXPECT_FALSE(EditorShortcutRegistry::binding(rectangle));
    // Clearing leaves an entry in the overrides instead of removing one. Without that entry the
    // rectangle would fall back to its default key.
    EXPECT_TRUE(Defaults::editorShortcutConfiguration().overrides.contains(QStringLiteral("toolbar.rectangle")));
    EXPECT_EQ(tile->badgeText(), Localizer::string(QStringLiteral("toolbarSettingsShortcutUnavailable")));

    // A right click on an extra-action button opens its menu too; a cleared one reads "None".
    EditorShortcutActionButton* select = pane_->selectShortcutButton();
    menu = pane_->showShortcutContextMenu(select->shortcutAction(), select, QPoint());
    menuAction(menu, "toolbarSettingsShortcutClear")->trigger();
    menu->close();
    EXPECT_TRUE(select->text().endsWith(Localizer::string(QStringLiteral("toolbarSettingsShortcutNone"))));

    menu = pane_->showShortcutContextMenu(rectangle, tile, QPoint());
    // Once the shortcut is cleared the entries swap: Clear is gone and Restore is offered.
    EXPECT_FALSE(menuAction(menu, "toolbarSettingsShortcutClear"));
    ASSERT_TRUE(menuAction(menu, "toolbarSettingsShortcutRestore"));
    menuAction(menu, "toolbarSettingsShortcutRestore")->trigger();
    menu->close();
    EXPECT_EQ(EditorShortcutRegistry::binding(rectangle), EditorShortcutRegistry::defaultBinding(rectangle));

    // The layout reset keeps the shortcuts; the shortcut reset keeps the layout.
    drag(pane_->primaryGrid()->tile(ToolbarItemID::rectangle), pane_->hiddenGrid(), QPoint(5, 5));
    pane_->resetLayout();
    EXPECT_EQ(Defaults::toolbarLayout(), ToolbarLayout::defaultLayout());
    // The select shortcut was cleared above and never restored, so it shows that the layout reset
    // left the shortcuts alone.
    EXPECT_FALSE(EditorShortcutRegistry::binding(EditorShortcutAction::select()));
    drag(pane_->primaryGrid()->tile(ToolbarItemID::rectangle), pane_->hiddenGrid(), QPoint(5, 5));
    pane_->resetShortcuts();
    EXPECT_EQ(EditorShortcutRegistry::binding(EditorShortcutAction::select()),
        EditorShortcutRegistry::defaultBinding(EditorShortcutAction::select()));
    EXPECT_EQ(Defaults::toolbarLayout().hidden, std::vector { ToolbarItemID::rectangle });
}

TEST(ToolbarLayoutPreviewViewTest, TheHeightMakesRoomForTheSideItems)
{
    const auto& all = ToolbarLayout::canonicalOrder();
    const ToolbarLayout::Items some(all.begin(), all.begin() + 5);
    const ToolbarLayout::Items twelve(all.begin() + 5, all.begin() + 17);
    struct Case {
        ToolbarLayout layout;
        int height;
        double selectionHeight;
    };
    // With both strips the selection is 135 high, which is exactly stripLength(7), so seven side
    // items fit and the other five of the twelve scroll. Without side items it shrinks to 123.
    // Without main items it grows to 146, whether there are side items or not.
    const Case cases[] = {
        { { some, twelve, {} }, 200, 135 },
        { { some, {}, {} }, 188, 123 },
        { { {}, twelve, {} }, 188, 146 },
        { { {}, {}, {} }, 188, 146 },
    };
    for (const Case& c : cases) {
        const int height = ToolbarLayoutPreviewView::preferredHeight(c.layout);
        EXPECT_EQ(height, c.height);
        EXPECT_DOUBLE_EQ(
            ToolbarLayoutPreviewView::selectionRect(QSizeF(400, height), c.layout).height(), c.selectionHeight);
    }
    EXPECT_DOUBLE_EQ(ToolbarLayoutPreviewView::stripLength(7), 135);
    // No items means no strip at all, so the length is 0 and does not include the padding a filled
    // strip has.
    EXPECT_DOUBLE_EQ(ToolbarLayoutPreviewView::stripLength(0), 0);

    // Thirty side items: the selection shows seven of them and the rest scroll.
    ToolbarLayout many { some, all, {} };
    // The height stops growing at seven side items: the whole canonical list needs the same 200 as
    // twelve items do.
    EXPECT_EQ(ToolbarLayoutPreviewView::preferredHeight(many), 200);
    ToolbarLayoutPreviewView preview;
    preview.setToolbarLayout(many);
    EXPECT_EQ(preview.height(), 200);
}

namespace {

// One turn of the wheel over the strip, as the window system hands it on.
bool turnWheel(ToolbarPreviewScrollView& scroll, QPoint angleDelta, QPoint pixelDelta = {})
{
    const QPointF inside(scroll.width() / 2.0, scroll.height() / 2.0);
    QWheelEvent event(inside, scroll.mapToGlobal(inside), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(&scroll, &event);
    // An accepted event means that the strip used the turn. A refused one is left for the widgets
    // around it.
    return event.isAccepted();
}

bool cellShows(const ToolbarPreviewScrollView& scroll, size_t index)
{
    // The strip moves inside the scroll view, so adding its position turns the cell into view
    // coordinates. The whole cell must lie inside, and one cut off at the edge does not count.
    const QRectF cell = scroll.strip()->cell(index).translated(scroll.strip()->pos());
    return QRectF(scroll.rect()).contains(cell);
}

} // namespace

// Where the strips go in previews of several shapes, and how far each scrolls.
TEST(ToolbarLayoutPreviewViewTest, StripsTakeTheRoomTheyGetAndScrollTheRest)
{
    const auto& all = ToolbarLayout::canonicalOrder();
    const ToolbarLayout::Items five(all.begin(), all.begin() + 5);
    const ToolbarLayout::Items twelve(all.begin() + 5, all.begin() + 17);
    struct Case {
        const char* what;
        ToolbarLayout layout;
        int width;
        QRect primary; // empty: hidden
        QRect side;
        int primaryScroll;
        int sideScroll;
    };
    // The lengths follow 9 + 18 per item: five items give 99 and twelve give 225, which leaves 225
    // - 135 = 90 to scroll, or 79 when the side strip is 146 high. The default main strip is 172 +
    // 251 = 392 + 31 = 423 long. A main strip that does not fit keeps a margin of 14 on both
    // sides.
    const Case cases[] = {
        { "twelve side items", { five, twelve, {} }, 400, { 231, 167, 99, 27 }, { 340, 22, 27, 135 }, 0, 90 },
        { "a preview narrower than the main strip", ToolbarLayout::defaultLayout(), 200, { 14, 167, 172, 27 },
            { 140, 22, 27, 135 }, 251, 0 },
        { "the default layout in a wider preview", ToolbarLayout::defaultLayout(), 420, { 14, 167, 392, 27 },
            { 360, 22, 27, 135 }, 31, 0 },
        { "no side items", { five, {}, {} }, 400, { 231, 155, 99, 27 }, {}, 0, 0 },
        { "no main items", { {}, twelve, {} }, 400, {}, { 340, 22, 27, 146 }, 0, 79 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget host;
        host.resize(600, 300);
        auto* preview = new ToolbarLayoutPreviewView(&host);
        preview->setToolbarLayout(c.layout);
        preview->setGeometry(0, 0, c.width, 300);
        host.show();
        ToolbarPreviewScrollView& primary = *preview->primaryScrollView();
        ToolbarPreviewScrollView& side = *preview->sideScrollView();
        EXPECT_EQ(primary.isHidden(), c.primary.isEmpty());
        EXPECT_EQ(side.isHidden(), c.side.isEmpty());
        const std::pair<ToolbarPreviewScrollView*, int> strips[]
            = { { &primary, c.primaryScroll }, { &side, c.sideScroll } };
        for (const auto& [scroll, room] : strips) {
            // Strips without items are hidden. Skipping them also keeps size() - 1 below from
            // wrapping around on an empty list.
            if (scroll->isHidden()) {
                continue;
            }
            EXPECT_EQ(scroll->geometry(), scroll == &primary ? c.primary : c.side);
            EXPECT_EQ(scroll->maximumOffset(), room);
            const size_t last = scroll->strip()->items().size() - 1;
            // The last cell is in view from the start exactly when there is nothing to scroll.
            EXPECT_EQ(cellShows(*scroll, last), room == 0);
            // Down (or right) a notch at a time up to the end, never past it;
            // at the end the wheel is left to the page.
            int turns = 0;
            // The loop ends when the strip refuses a turn. The limit of 50 keeps a strip that
            // accepts every turn from hanging the test. With no room the first turn is refused and
            // the offset stays 0.
            while (turnWheel(*scroll, { 0, -120 }) && ++turns < 50) {
                EXPECT_LE(scroll->scrollOffset(), room);
            }
            EXPECT_EQ(scroll->scrollOffset(), room);
            EXPECT_TRUE(cellShows(*scroll, last));
            EXPECT_FALSE(turnWheel(*scroll, { 0, -120 }));
            // A sideways wheel and a trackpad move it too, along its axis.
            if (room > 0) {
                // This turn moves back from the end, which makes room for the trackpad move after
                // it. That one carries only a pixel delta and goes forward again, so at the end it
                // would be refused.
                EXPECT_TRUE(turnWheel(*scroll, { 120, 0 }));
                EXPECT_LT(scroll->scrollOffset(), room);
                EXPECT_TRUE(turnWheel(*scroll, {}, { 0, -10 }));
            }
            // The counter runs on from the way down, so the limit of 100 covers both directions.
            while (turnWheel(*scroll, { 0, 120 }) && ++turns < 100) { }
            EXPECT_EQ(scroll->scrollOffset(), 0);
            EXPECT_TRUE(cellShows(*scroll, 0));
        }
    }
}

// A scrolled strip stays within its items when the preview changes.
TEST(ToolbarLayoutPreviewViewTest, AScrolledStripIsClampedWhenThePreviewGrowsOrTheItemsGo)
{
    QWidget host;
    host.resize(600, 300);
    auto* preview = new ToolbarLayoutPreviewView(&host);
    preview->setGeometry(0, 0, 200, 300);
    host.show();
    ToolbarPreviewScrollView& primary = *preview->primaryScrollView();
    primary.scrollTo(1000);
    // The preview starts with the default layout, so 1000 is cut to the same 251 as in the case of
    // width 200 above.
    EXPECT_EQ(primary.scrollOffset(), 251);

    preview->setGeometry(0, 0, 420, 300);
    // A wider preview leaves less to scroll: 423 - 392 = 31. Keeping the old offset of 251 would
    // leave blank space after the last item.
    EXPECT_EQ(primary.scrollOffset(), 31);
    EXPECT_TRUE(cellShows(primary, primary.strip()->items().size() - 1));

    ToolbarLayout fewer = ToolbarLayout::defaultLayout();
    // Ten items are 9 + 180 = 189 long and fit into 392, so nothing is left to scroll and the
    // offset has to return to 0.
    fewer.primary.resize(10);
    preview->setToolbarLayout(fewer);
    EXPECT_EQ(primary.scrollOffset(), 0);
    EXPECT_TRUE(cellShows(primary, 0));
}
