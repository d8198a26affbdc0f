#pragma once

#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <map>
#include <vector>

class HistoryPanelCollectionItem;

// Feeds the tile strip: how many items there are and what each shows.
class HistoryPanelCollectionDataSource {
public:
    virtual ~HistoryPanelCollectionDataSource() = default;
    virtual int numberOfItems() const = 0;
    virtual void configureItem(HistoryPanelCollectionItem& item, int index) = 0;
    // The item scrolled out of the visible rectangle and may be reused.
    virtual void didEndDisplaying(HistoryPanelCollectionItem& item, int index) = 0;
};

// One horizontal row of equal items (the document of the tile strip). Only
// the items inside the visible rectangle exist as widgets; cells that leave
// it are kept and reused for the next items that come in.
class HistoryPanelCollectionView final : public QWidget {
public:
    explicit HistoryPanelCollectionView(HistoryPanelCollectionDataSource& dataSource, QWidget* parent = nullptr);
    ~HistoryPanelCollectionView() override;

    void setItemSize(QSizeF size);
    QSizeF itemSize() const { return itemSize_; }
    void setSpacing(double spacing);
    double spacing() const { return spacing_; }
    void setSectionInset(double inset);
    double sectionInset() const { return sectionInset_; }

    // Width of all items with their spacing and the section insets.
    double contentWidth() const;
    QRectF itemFrame(int index) const;

    // The part of the document the scroll view shows; items follow it.
    void setVisibleRect(const QRectF& rect);
    const QRectF& visibleRect() const { return visibleRect_; }

    // Every visible item is configured again (a new list).
    void reloadData();
    // New items were added at the end (a page).
    void insertItems();

    // Visible items by index, in index order.
    std::vector<HistoryPanelCollectionItem*> visibleItems() const;
    HistoryPanelCollectionItem* item(int index) const;
    int indexOf(const HistoryPanelCollectionItem* item) const;

private:
    void resizeToContent();
    void updateVisibleItems(bool reconfigureAll);
    HistoryPanelCollectionItem* dequeueItem();

    HistoryPanelCollectionDataSource& dataSource_;
    QSizeF itemSize_ { 180, 146 };
    double spacing_ = 14;
    double sectionInset_ = 0;
    int itemCount_ = 0;
    QRectF visibleRect_;
    std::map<int, HistoryPanelCollectionItem*> visible_;
    std::vector<HistoryPanelCollectionItem*> reusable_;
};
