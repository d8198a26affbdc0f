#pragma once

#include <QWidget>

class HistoryPanelTileView;

// One cell of the tile strip; holds the tile it shows, which is kept when the
// cell is reused for another entry.
class HistoryPanelCollectionItem final : public QWidget {
public:
    static inline const char* identifier = "HistoryPanelCollectionItem";

    explicit HistoryPanelCollectionItem(QWidget* parent = nullptr);

    HistoryPanelTileView* tileView() const { return tileView_; }
    void setTileView(HistoryPanelTileView* tile);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HistoryPanelTileView* tileView_ = nullptr;
};
