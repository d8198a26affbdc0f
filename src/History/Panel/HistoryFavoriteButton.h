#pragma once

#include "History/Panel/HistoryPanelControl.h"

// The star on a tile's corner: filled for a favourite. Its tool tip and
// accessible name say what a press does.
class HistoryFavoriteButton final : public HistoryPanelControl {
public:
    explicit HistoryFavoriteButton(QWidget* parent = nullptr);

    bool isFavorite() const { return isFavorite_; }
    void setFavorite(bool favorite);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isFavorite_ = false;
};
