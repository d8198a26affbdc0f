/*
 * Drives the thumbnail list of the merge window with mouse and key events sent straight to it,
 * inside a scroll area of fixed size. A test first calls show(), which builds a document of
 * lettered images, hands it to the list and draws it once; the list finds the row under the
 * pointer from that drawing. The test then checks the document it shares with the list and the
 * counters raised by the list's callbacks. Rows are 58 high, and the positions follow from that.
 */
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeThumbnailListView.h"
#include "ImageMerge/MergeTestSupport.h"
#include "support/TestSupport.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using MergeTest::item;
using MergeTest::mouse;
using MergeTest::names;

class MergeThumbnailListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a frame the visible part is the full 180 high, on which the edge distances of
        // the auto-scroll tests rely.
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidgetResizable(true);
        area.setFixedSize(260, 180);
        list = new ImageMergeThumbnailListView;
        // The scroll area takes ownership of the list, so the fixture does not delete it.
        area.setWidget(list);
        list->onSelect = [this] { ++selects; };
        list->onReorder = [this] { ++reorders; };
        list->onDelete = [this] { ++deletes; };
        area.show();
    }

    void show(int count)
    {
        std::vector<ImageMergeItem> items;
        for (int i = 0; i < count; ++i) {
            items.push_back(item(QString(QChar('A' + i)), { 40, 30 }));
        }
        document = std::make_shared<ImageMergeDocument>(std::move(items));
        list->setDocument(document);
        QCoreApplication::processEvents();
        list->grab(); // draws, and so records the rows for hit-testing
    }

    // The middle of row k, in the list's own (y-down) coordinates.
    QPointF row(int k, double dy = 0) const { return QPointF(100, k * 58 + 32 + dy); }

    bool key(int qtKey, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
        // A new key event starts out accepted. It is ignored first, so that the return value tells
        // whether a handler took it.
        event.ignore();
        QCoreApplication::sendEvent(list, &event);
        return event.isAccepted();
    }

    TestSupport::ScopedDefaults defaults;
    QScrollArea area;
    ImageMergeThumbnailListView* list = nullptr;
    std::shared_ptr<ImageMergeDocument> document;
    int selects = 0;
    int reorders = 0;
    int deletes = 0;
};

TEST_F(MergeThumbnailListTest, TheListIsTallEnoughForTwoRowsAtLeast)
{
    EXPECT_EQ(list->height(), 116);
    // Five rows need 5 x 58 = 290; with none, one or two the height stays at 2 x 58 = 116.
    for (const auto& [count, height] : { std::pair { 0, 116 }, { 1, 116 }, { 2, 116 }, { 5, 290 } }) {
        show(count);
        EXPECT_EQ(list->height(), height) << count;
    }
}

TEST_F(MergeThumbnailListTest, APressThatMovesUnderThreePointsSelectsButNeverReorders)
{
    show(3);
    mouse(*list, QEvent::MouseButtonPress, row(1));
    mouse(*list, QEvent::MouseMove, row(1, 2.5));
    mouse(*list, QEvent::MouseButtonRelease, row(1, 2.5));
    EXPECT_EQ(names(*document), (std::vector<QString> { "A", "B", "C" }));
    EXPECT_EQ(document->selectedItemID, document->items[1].id);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(reorders, 0);
}

TEST_F(MergeThumbnailListTest, DraggingTheFirstRowToTheLastSlotReordersOnce)
{
    show(3);
    mouse(*list, QEvent::MouseButtonPress, row(0));
    mouse(*list, QEvent::MouseMove, row(1));
    mouse(*list, QEvent::MouseMove, row(2));
    EXPECT_TRUE(list->isDragging());
    list->grab();
    mouse(*list, QEvent::MouseButtonRelease, row(2));
    EXPECT_EQ(names(*document), (std::vector<QString> { "B", "C", "A" }));
    EXPECT_EQ(reorders, 1);
    EXPECT_FALSE(list->isDragging());
}

TEST_F(MergeThumbnailListTest, TheDropSlotStaysWithinTheList)
{
    show(3);
    // y-up pointer positions with the row grabbed 26 points above its bottom.
    EXPECT_EQ(list->dropIndex(142, 26, 3), 0);
    // Three rows are 174 high. The pointer less the grab distance is the dragged row's bottom: 84
    // - 26 = 58 is the middle row, 142 - 26 = 116 the first. Positions beyond the list are held at
    // the first or last slot.
    EXPECT_EQ(list->dropIndex(26, 26, 3), 2);
    EXPECT_EQ(list->dropIndex(-5000, 26, 3), 2);
    EXPECT_EQ(list->dropIndex(5000, 26, 3), 0);
    EXPECT_EQ(list->dropIndex(84, 26, 3), 1);
    EXPECT_EQ(list->dropIndex(84, 26, 0), 0);
}

TEST_F(MergeThumbnailListTest, TheCloseButtonRemovesWithoutSelecting)
{
    show(3);
    document->selectedItemID = document->items[0].id;
    list->grab();
    mouse(*list, QEvent::MouseButtonPress, QPointF(list->width() - 23, 58 + 32));
    mouse(*list, QEvent::MouseButtonRelease, QPointF(list->width() - 23, 58 + 32));
    EXPECT_EQ(names(*document), (std::vector<QString> { "A", "C" }));
    EXPECT_EQ(document->selectedItemID, document->items[0].id);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(selects, 0);
}

TEST_F(MergeThumbnailListTest, DeleteKeysRemoveTheSelectedImageUnlessACommandModifierIsHeld)
{
    show(3);
    EXPECT_FALSE(key(Qt::Key_Backspace, Qt::ControlModifier));
    EXPECT_EQ(document->items.size(), 3u);
    // No row was pressed, yet A goes: the first item is selected from the start.
    EXPECT_TRUE(key(Qt::Key_Delete));
    EXPECT_EQ(names(*document), (std::vector<QString> { "B", "C" }));
    EXPECT_EQ(deletes, 1);
}

TEST_F(MergeThumbnailListTest, AutoScrollSpeedGrowsTowardsTheVisibleEdge)
{
    show(10);
    area.verticalScrollBar()->setValue(200);
    list->grab();
    mouse(*list, QEvent::MouseButtonPress, QPointF(100, 200 + 60));
    // The visible part starts at 200 and the speed grows over its outer 28: 12 x (28 - 14) / 28 =
    // 6 at depth 14. At 27 that would give 0.43, but the step there is 2; outside the edge it
    // stays at 12. Near the bottom the sign turns, so 166, which is 14 from the end, gives -6.
    const std::pair<double, double> cases[]
        = { { 0, 12 }, { 14, 6 }, { 27, 2 }, { 28, 0 }, { 90, 0 }, { -5, 12 }, { 180, -12 }, { 166, -6 } };
    for (const auto& [depth, step] : cases) {
        mouse(*list, QEvent::MouseMove, QPointF(100, 200 + depth));
        EXPECT_DOUBLE_EQ(list->autoScrollDelta(), step) << depth;
    }
}

TEST_F(MergeThumbnailListTest, AutoScrollRunsToTheEndOfTheListAndStops)
{
    show(10);
    area.verticalScrollBar()->setValue(200);
    list->grab();
    // y 260 lies in the row from 232 to 290, the fifth one, E.
    mouse(*list, QEvent::MouseButtonPress, QPointF(100, 260));
    mouse(*list, QEvent::MouseMove, QPointF(100, 201));
    EXPECT_TRUE(list->isAutoScrolling());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !list->isAutoScrolling(); }));
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    mouse(*list, QEvent::MouseButtonRelease, QPointF(100, 1));
    EXPECT_EQ(document->items.front().displayName, QStringLiteral("E")) << "the dragged row went to the top";
}

TEST_F(MergeThumbnailListTest, ADocumentWithoutThePressedItemCancelsTheDrag)
{
    show(10);
    area.verticalScrollBar()->setValue(200);
    list->grab();
    mouse(*list, QEvent::MouseButtonPress, QPointF(100, 260));
    mouse(*list, QEvent::MouseMove, QPointF(100, 201));
    ASSERT_TRUE(list->isAutoScrolling());
    // The new document has no item with the pressed id, so the drag must end without a release.
    auto replacement = std::make_shared<ImageMergeDocument>(std::vector<ImageMergeItem> { item("Z", { 5, 5 }) });
    list->setDocument(replacement);
    EXPECT_FALSE(list->isDragging());
    EXPECT_FALSE(list->isAutoScrolling());
}

TEST_F(MergeThumbnailListTest, SizesAreShownInWholePixels)
{
    ImageMergeItem odd = item("A", { 2, 2 });
    // The text comes from the recorded size, not from the 2 x 2 image.
    odd.originalSize = QSizeF(1919.6, 1080.4);
    EXPECT_EQ(ImageMergeThumbnailListView::itemSizeText(odd), QStringLiteral("1920 x 1080"));
}

} // namespace
