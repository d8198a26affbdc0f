#include "Editor/Window/EditorDefaults.h"
#include "Settings/ToolbarItemTile.h"
#include "Settings/ToolbarLayoutPreviewView.h"
#include "Settings/ToolbarSettingsPane.h"
#include "Settings/ToolbarSlotGridView.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QString kLayoutKey = QStringLiteral("editor.toolbarLayout");

// Presses a tile, moves the pointer to a point of another widget and lets go.
void drag(ToolbarItemTile* tile, QWidget* target, QPoint targetPoint)
{
    const QPoint start = tile->rect().center();
    QTest::mousePress(tile, Qt::LeftButton, {}, start);
    QTest::mouseMove(tile, start + QPoint(1, 0));
    const QPoint end = tile->mapFromGlobal(target->mapToGlobal(targetPoint));
    QTest::mouseMove(tile, end);
    QTest::mouseRelease(tile, Qt::LeftButton, {}, end);
}

class ToolbarSettingsPaneTest : public ::testing::Test {
protected:
    ToolbarSettingsPaneTest()
    {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(pane_);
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
    const std::pair<int, int> widths[]
        = { { 0, 1 }, { 33, 1 }, { 34, 1 }, { 75, 1 }, { 76, 2 }, { 412, 10 }, { 411, 9 } };
    for (const auto& [width, columns] : widths) {
        EXPECT_EQ(ToolbarSlotGridView::columnsForWidth(width), columns) << width;
    }
    QWidget window;
    auto* grid = new ToolbarSlotGridView(&window);
    grid->setFixedWidth(412);
    window.show();
    EXPECT_EQ(grid->height(), 96);
    std::vector<ToolbarItemID> items(
        ToolbarLayout::canonicalOrder().begin(), ToolbarLayout::canonicalOrder().begin() + 20);
    grid->setItems(items);
    EXPECT_EQ(grid->columns(), 10);
    EXPECT_EQ(grid->height(), 96) << "up to two full rows";
    grid->setDropIndicator(20);
    EXPECT_EQ(grid->height(), 148) << "an indicator after a full last row adds a row";
    grid->setDropIndicator(std::nullopt);
    EXPECT_EQ(grid->height(), 96);
    struct Point {
        QPoint at;
        int index;
    };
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
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    EXPECT_EQ(edited, before[2]);
    EXPECT_EQ(pane_->primaryGrid()->items(), before);
    EXPECT_FALSE(defaults_.db().contains(kLayoutKey));
}

TEST_F(ToolbarSettingsPaneTest, EveryDropWritesTheLayoutEvenBackInPlace)
{
    const std::vector<ToolbarItemID> primary = pane_->primaryGrid()->items();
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
        while (!grid->items().empty()) {
            drag(grid->tile(grid->items().front()), pane_->hiddenGrid(), QPoint(2, 2));
        }
    }
    const ToolbarLayout stored = Defaults::toolbarLayout();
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
    EXPECT_DOUBLE_EQ(ToolbarLayoutPreviewView::stripLength(0), 0);

    // Thirty side items: the selection shows seven of them and the rest scroll.
    ToolbarLayout many { some, all, {} };
    EXPECT_EQ(ToolbarLayoutPreviewView::preferredHeight(many), 200);
    ToolbarLayoutPreviewView preview;
    preview.setToolbarLayout(many);
    EXPECT_EQ(preview.height(), 200);
}
