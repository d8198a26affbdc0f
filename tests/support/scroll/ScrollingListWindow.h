#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

// A window showing a long list of rows, each different from every other,
// that scrolls a fixed number of pixels per wheel click: what a scrolling
// capture of it must give back is its own full rendering.
class ScrollingListWindow final : public QWidget {
public:
    static constexpr int rowHeight = 24;
    static constexpr int pixelsPerClick = 40;

    ScrollingListWindow(int rows, QRect geometry);

    // Every row, top to bottom, as the window draws them.
    QImage fullRendering() const;
    int offset() const { return offset_; }
    void scrollToTop();
    int maximumOffset() const;
    int contentHeight() const { return rows_ * rowHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void paintRows(QPainter& painter, int offset, int width, int height) const;

    int rows_;
    int offset_ = 0;
};

// The first row where the two images differ (or where the shorter one ends),
// none when they are equal.
std::optional<int> firstDifferentRow(const QImage& a, const QImage& b);
