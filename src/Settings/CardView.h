#pragma once

#include <QWidget>

// The rounded card that holds the rows of a pane.
class CardView : public QWidget {
public:
    explicit CardView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
