#pragma once

#include "History/Panel/HistoryPanelControl.h"

// The round clear button inside the search field; lighter while hovered.
class HistoryPanelSearchClearButton final : public HistoryPanelControl {
public:
    explicit HistoryPanelSearchClearButton(QWidget* parent = nullptr);

    bool isHovering() const { return isHovering_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isHovering_ = false;
};
