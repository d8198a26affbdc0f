#pragma once

#include "History/Panel/HistoryPanelControl.h"
#include "History/Panel/HistoryPanelFilter.h"

// One filter chip: a 28-point capsule with the filter's title, or an icon-only
// 40-point chip with a star for the favourites.
class HistoryPanelFilterButton final : public HistoryPanelControl {
public:
    explicit HistoryPanelFilterButton(HistoryPanelFilter filter, QWidget* parent = nullptr);

    HistoryPanelFilter filter() const { return filter_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    void applyAppearance();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistoryPanelFilter filter_;
    QString title_;
    bool isSelected_ = false;
};
