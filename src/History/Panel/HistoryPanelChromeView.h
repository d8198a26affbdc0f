#pragma once

#include <QWidget>

// The dialog's dark rounded background with its thin green border.
class HistoryPanelChromeView final : public QWidget {
public:
    explicit HistoryPanelChromeView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
