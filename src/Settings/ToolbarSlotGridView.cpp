/*
 * Keeps a list of toolbar items and a matching list of tiles, and turns pointer gestures on the
 * tiles into edits of that list. setItems is the one place where the two lists are brought in
 * step, after which relayout positions the tiles and fixes the height. A drag runs through
 * beginDrag, dragMoved and endDrag on the grid where the press began, which holds the drag state
 * even while the pointer is over a sibling. The sibling only shows an indicator and receives the
 * item at the end.
 */
#include "Settings/ToolbarSlotGridView.h"

#include "Settings/SettingsStyle.h"
#include "Settings/ToolbarItemTile.h"
#include "UI/AccentGreen.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

ToolbarSlotGridView::ToolbarSlotGridView(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(heightForRows(2));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ToolbarSlotGridView::~ToolbarSlotGridView()
{
    // The ghost is a child of the window, not of this grid, so a grid destroyed in mid-drag has to
    // remove it itself.
    delete ghost_;
}

int ToolbarSlotGridView::columnsForWidth(int width)
{
    // The last column needs no gap of 8 after it, so one gap is added before dividing: a width of
    // 412 gives 420 / 42 = 10 columns, 411 gives 9. At least one column is returned, since callers
    // divide by the result.
    return std::max(1, (width + 8) / pitchX);
}

int ToolbarSlotGridView::heightForRows(int rows)
{
    return rows * ToolbarItemTile::tileHeight + (rows - 1) * 8;
}

int ToolbarSlotGridView::displayRows() const
{
    const int columns = std::max(1, columns_);
    int rows = std::max(2, int(std::ceil(double(items_.size()) / columns)));
    // An indicator past the last cell needs a row of its own: with 10 columns and 20 items two
    // rows are enough, but an indicator at index 20 gives ceil(21 / 10) = 3.
    if (dropIndicator_) {
        rows = std::max(rows, int(std::ceil(double(*dropIndicator_ + 1) / columns)));
    }
    return rows;
}

ToolbarItemTile* ToolbarSlotGridView::tile(ToolbarItemID item) const
{
    for (ToolbarItemTile* tile : tiles_) {
        if (tile->item() == item) {
            return tile;
        }
    }
    return nullptr;
}

void ToolbarSlotGridView::setItems(const std::vector<ToolbarItemID>& items)
{
    items_ = items;
    std::vector<ToolbarItemTile*> tiles;
    for (const ToolbarItemID item : items_) {
        // Looked up in tiles_, which still holds the previous set until the end of the method. An
        // item that stays in the list keeps its widget.
        ToolbarItemTile* reused = tile(item);
        tiles.push_back(reused ? reused : new ToolbarItemTile(item, this, this));
        tiles.back()->show();
    }
    for (ToolbarItemTile* old : tiles_) {
        if (std::find(tiles.begin(), tiles.end(), old) != tiles.end()) {
            continue;
        }
        // The dragged tile leaves tiles_ here but stays alive; endDrag deletes it once the gesture
        // is over.
        if (old == draggedTile_) {
            // Hidden, it would lose the pointer: it waits out of sight instead.
            old->move(-10 * ToolbarItemTile::tileWidth, -10 * ToolbarItemTile::tileHeight);
        } else {
            old->hide();
            old->deleteLater();
        }
    }
    tiles_ = tiles;
    refreshBadges();
    relayout();
}

void ToolbarSlotGridView::refreshBadges()
{
    for (ToolbarItemTile* tile : tiles_) {
        tile->setBadgeText(badgeText ? badgeText(tile->item()) : QString());
        tile->setHoverTip(hoverTipText ? hoverTipText(tile->item()) : QString());
        // The mark is derived from recordingItem_ each time, so it survives a rebuild of the
        // tiles; with no item recorded, the comparison is false for every tile.
        tile->setRecordingShortcut(tile->item() == recordingItem_);
    }
}

void ToolbarSlotGridView::setShortcutRecordingItem(std::optional<ToolbarItemID> item)
{
    recordingItem_ = item;
    refreshBadges();
}

void ToolbarSlotGridView::setDropIndicator(std::optional<int> index)
{
    if (dropIndicator_ != index) {
        dropIndicator_ = index;
        // The indicator can add or remove a row, so the height is worked out again before the bar
        // is repainted.
        relayout();
        update();
    }
}

void ToolbarSlotGridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ToolbarSlotGridView::relayout()
{
    if (width() <= 0) {
        return;
    }
    columns_ = columnsForWidth(width());
    for (size_t i = 0; i < tiles_.size(); ++i) {
        tiles_[i]->move(int(i % size_t(columns_)) * pitchX, int(i / size_t(columns_)) * pitchY);
    }
    const int height = heightForRows(displayRows());
    // Changing the height can bring another resizeEvent and so another relayout; that pass finds
    // the height already right and stops here.
    if (std::abs(height - this->height()) > 0) {
        setFixedHeight(height);
    }
}

int ToolbarSlotGridView::insertionIndex(QPoint point) const
{
    // The column may equal columns_, which means the gap after the row's last tile and gives the
    // same index as the start of the next row. With 10 columns, the point (60, 55) gives column 77
    // / 42 = 1 and row 55 / 52 = 1, so index 11, or the end of the list if that is shorter.
    const int column = std::min(columns_, std::max(0, (point.x() + 17) / pitchX));
    const int row = std::max(0, point.y() / pitchY);
    return std::min(int(items_.size()), std::max(0, row * columns_ + column));
}

std::vector<ToolbarSlotGridView*> ToolbarSlotGridView::grids()
{
    if (gridProvider) {
        return gridProvider();
    }
    return { this };
}

void ToolbarSlotGridView::beginDrag(ToolbarItemTile* tile)
{
    draggedTile_ = tile;
    const auto found = std::find(items_.begin(), items_.end(), tile->item());
    // Nothing moves yet: started stays false until the first dragMoved, which is how endDrag tells
    // a click from a drag.
    drag_ = Drag { tile->item(), found == items_.end() ? std::nullopt : std::optional<int>(int(found - items_.begin())),
        false, nullptr, 0 };
}

void ToolbarSlotGridView::dragMoved(QPoint globalPosition)
{
    if (!drag_) {
        return;
    }
    if (!drag_->started) {
        drag_->started = true;
        // The item is taken out before any target is computed, so insertion indexes refer to the
        // list without it.
        if (drag_->sourceIndex) {
            std::vector<ToolbarItemID> remaining = items_;
            remaining.erase(remaining.begin() + *drag_->sourceIndex);
            setItems(remaining);
        }
        ghost_ = new ToolbarItemTile(drag_->item, nullptr, window());
        ghost_->setBadgeText(badgeText ? badgeText(drag_->item) : QString());
        // Without this the ghost, which lies under the pointer, would be the widget that mouse
        // events hit.
        ghost_->setAttribute(Qt::WA_TransparentForMouseEvents);
        ghost_->show();
        ghost_->raise();
        setCursor(Qt::ClosedHandCursor);
    }
    ghost_->move(window()->mapFromGlobal(globalPosition) - QPoint(ghost_->width() / 2, ghost_->height() / 2));
    drag_->target = nullptr;
    for (ToolbarSlotGridView* grid : grids()) {
        const QPoint local = grid->mapFromGlobal(globalPosition);
        // Each grid accepts the pointer up to 10 pixels outside its edges. These areas can
        // overlap, so the first match in the order of grids() wins.
        if (!drag_->target && grid->rect().adjusted(-10, -10, 10, 10).contains(local)) {
            drag_->target = grid;
            drag_->targetIndex = grid->insertionIndex(local);
        }
    }
    // A second pass over all grids, so that the one the pointer has just left loses its indicator.
    for (ToolbarSlotGridView* grid : grids()) {
        grid->setDropIndicator(grid == drag_->target ? std::optional<int>(drag_->targetIndex) : std::nullopt);
    }
}

void ToolbarSlotGridView::endDrag()
{
    if (!drag_) {
        return;
    }
    // The state is copied and cleared before any callback runs, so a move or release that arrives
    // during one finds no drag and returns.
    const Drag drag = *drag_;
    drag_.reset();
    for (ToolbarSlotGridView* grid : grids()) {
        grid->setDropIndicator(std::nullopt);
    }
    unsetCursor();
    delete ghost_;
    ghost_ = nullptr;
    // Only a tile that setItems took out of the grid is deleted; after a plain click it is still
    // in tiles_ and stays. Deletion is deferred because the call may come from that tile's own
    // event handler.
    if (draggedTile_ && std::find(tiles_.begin(), tiles_.end(), draggedTile_) == tiles_.end()) {
        draggedTile_->deleteLater();
    }
    draggedTile_ = nullptr;
    if (!drag.started) {
        if (onShortcutEdit) {
            onShortcutEdit(drag.item);
        }
        return;
    }
    ToolbarSlotGridView* destination = drag.target ? drag.target.data() : this;
    // Dropped outside every grid, the item goes back where it was: dragging B out of A, B, C
    // leaves A, C, and inserting at source index 1 restores the order.
    int index = drag.target ? drag.targetIndex : (drag.sourceIndex ? *drag.sourceIndex : 0);
    std::vector<ToolbarItemID> items = destination->items();
    index = std::clamp(index, 0, int(items.size()));
    items.insert(items.begin() + index, drag.item);
    destination->setItems(items);
    // The callback of the source grid is called, not the destination's, and also when the item
    // returned to its old place.
    if (onLayoutChanged) {
        onLayoutChanged();
    }
}

void ToolbarSlotGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen dashed(SettingsStyle::white(0.12), 1, Qt::CustomDashLine);
    dashed.setDashPattern({ 3, 3 });
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    const int cells = displayRows() * columns_;
    // Only cells behind the last item get a dashed outline, up to the end of the last displayed
    // row.
    for (int i = int(items_.size()); i < cells; ++i) {
        const QRectF cell(
            (i % columns_) * pitchX, (i / columns_) * pitchY, ToolbarItemTile::tileWidth, ToolbarItemTile::tileHeight);
        painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 7, 7);
    }
    if (dropIndicator_) {
        const int i = *dropIndicator_;
        // The bar is 3 wide and centred 4 pixels left of the cell, in the middle of the gap of 8:
        // for index 3 it spans x 120.5 to 123.5.
        const QRectF bar((i % columns_) * pitchX - 5.5, (i / columns_) * pitchY, 3, ToolbarItemTile::tileHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentGreen());
        painter.drawRoundedRect(bar, 1.5, 1.5);
    }
}
