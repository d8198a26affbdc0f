#pragma once

#include <QWidget>

// The preview window's content: the panel background of the current
// appearance; a press on the background moves the window, or resizes it at
// its edges, while moving is allowed.
class HistoryPreviewContentView final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPreviewContentView(QWidget* parent = nullptr);

    bool movableByBackground = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
