/*
 * Keeps one tile at the full size of its cell, both when the tile is set and whenever the cell is
 * resized.
 */
#include "History/Panel/HistoryPanelCollectionItem.h"

#include "History/Panel/HistoryPanelTileView.h"

HistoryPanelCollectionItem::HistoryPanelCollectionItem(QWidget* parent)
    : QWidget(parent)
{
}

void HistoryPanelCollectionItem::setTileView(HistoryPanelTileView* tile)
{
    tileView_ = tile;
    tile->setParent(this);
    tile->setGeometry(rect());
    // setParent() hides a widget, so the tile must be shown again.
    tile->show();
}

void HistoryPanelCollectionItem::resizeEvent(QResizeEvent*)
{
    if (tileView_) {
        tileView_->setGeometry(rect());
    }
}
