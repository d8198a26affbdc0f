/*
 * Lays out a row of equal cells and keeps widgets just for those that touch the visible rectangle.
 * Changes of size, rectangle or item count end in updateVisibleItems(), which retires cells that
 * left the range and then fills the gaps from the pool or with new cells. The data source supplies
 * the count and the content of the cells.
 */
#include "History/Panel/HistoryPanelCollectionView.h"

#include "History/Panel/HistoryPanelCollectionItem.h"

#include <algorithm>
#include <cmath>

HistoryPanelCollectionView::HistoryPanelCollectionView(HistoryPanelCollectionDataSource& dataSource, QWidget* parent)
    : QWidget(parent)
    , dataSource_(dataSource)
{
}

HistoryPanelCollectionView::~HistoryPanelCollectionView() = default;

void HistoryPanelCollectionView::setItemSize(QSizeF size)
{
    itemSize_ = size;
    resizeToContent();
    updateVisibleItems(false);
}

// Just stored; the row's width takes it up with the next setItemSize(), reloadData() or
// insertItems().
void HistoryPanelCollectionView::setSpacing(double spacing)
{
    spacing_ = spacing;
}

void HistoryPanelCollectionView::setSectionInset(double inset)
{
    sectionInset_ = inset;
}

// Three items of 180 with a spacing of 14 and no inset give 540 + 28 = 568.
double HistoryPanelCollectionView::contentWidth() const
{
    if (itemCount_ <= 0) {
        return 2 * sectionInset_;
    }
    return 2 * sectionInset_ + itemCount_ * itemSize_.width() + (itemCount_ - 1) * spacing_;
}

QRectF HistoryPanelCollectionView::itemFrame(int index) const
{
    return { sectionInset_ + index * (itemSize_.width() + spacing_), 0, itemSize_.width(), itemSize_.height() };
}

void HistoryPanelCollectionView::setVisibleRect(const QRectF& rect)
{
    visibleRect_ = rect;
    updateVisibleItems(false);
}

void HistoryPanelCollectionView::reloadData()
{
    itemCount_ = std::max(0, dataSource_.numberOfItems());
    resizeToContent();
    updateVisibleItems(true);
}

// Cells already on screen keep their content, which is right because earlier indices still mean
// the same entries.
void HistoryPanelCollectionView::insertItems()
{
    itemCount_ = std::max(0, dataSource_.numberOfItems());
    resizeToContent();
    updateVisibleItems(false);
}

std::vector<HistoryPanelCollectionItem*> HistoryPanelCollectionView::visibleItems() const
{
    std::vector<HistoryPanelCollectionItem*> items;
    items.reserve(visible_.size());
    for (const auto& [index, item] : visible_) {
        items.push_back(item);
    }
    return items;
}

HistoryPanelCollectionItem* HistoryPanelCollectionView::item(int index) const
{
    const auto it = visible_.find(index);
    return it == visible_.end() ? nullptr : it->second;
}

int HistoryPanelCollectionView::indexOf(const HistoryPanelCollectionItem* item) const
{
    for (const auto& [index, candidate] : visible_) {
        if (candidate == item) {
            return index;
        }
    }
    return -1;
}

// The row is at least as wide as the visible rectangle, so a short list still fills it.
void HistoryPanelCollectionView::resizeToContent()
{
    const double width = std::max(contentWidth(), visibleRect_.width());
    resize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(itemSize_.height())));
}

// New cells are children of this view, so Qt deletes them with it, pooled or not.
HistoryPanelCollectionItem* HistoryPanelCollectionView::dequeueItem()
{
    if (!reusable_.empty()) {
        HistoryPanelCollectionItem* item = reusable_.back();
        reusable_.pop_back();
        return item;
    }
    return new HistoryPanelCollectionItem(this);
}

void HistoryPanelCollectionView::updateVisibleItems(bool reconfigureAll)
{
    const double stride = itemSize_.width() + spacing_;
    // The range 0 to -1 is empty: without items or a visible width, the first loop below retires
    // every cell and the second does nothing.
    int first = 0;
    int last = -1;
    if (itemCount_ > 0 && stride > 0 && visibleRect_.width() > 0) {
        // With items of 180, a spacing of 14, no inset and 200 to 600 visible, the stride is 194:
        // first is floor(20 / 194) + 1 = 1 and last is floor(600 / 194) = 3.
        first = std::max(
            0, static_cast<int>(std::floor((visibleRect_.left() - sectionInset_ - itemSize_.width()) / stride)) + 1);
        last = std::min(itemCount_ - 1, static_cast<int>(std::floor((visibleRect_.right() - sectionInset_) / stride)));
        // An item counts when any part of it lies inside the rectangle.
        while (first <= last && itemFrame(first).right() <= visibleRect_.left()) {
            ++first;
        }
        while (last >= first && itemFrame(last).left() >= visibleRect_.right()) {
            --last;
        }
    }
    // Leaving cells go first, so that the loop below can reuse them for the items coming in.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (it->first < first || it->first > last) {
            HistoryPanelCollectionItem* item = it->second;
            const int index = it->first;
            // Removed from the map before the data source is told, so visibleItems() no longer
            // lists the cell during that call.
            it = visible_.erase(it);
            item->hide();
            reusable_.push_back(item);
            dataSource_.didEndDisplaying(*item, index);
        } else {
            ++it;
        }
    }
    for (int index = first; index <= last; ++index) {
        auto it = visible_.find(index);
        const bool isNew = it == visible_.end();
        HistoryPanelCollectionItem* item = isNew ? dequeueItem() : it->second;
        if (isNew) {
            visible_[index] = item;
        }
        // Cells that stay are placed again as well, since the item size may have changed.
        item->setGeometry(itemFrame(index).toAlignedRect());
        if (isNew || reconfigureAll) {
            dataSource_.configureItem(*item, index);
        }
        item->show();
    }
}
