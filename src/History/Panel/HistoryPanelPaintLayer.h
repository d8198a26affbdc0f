#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

// A drawing kept as a pixmap and redrawn only after it was invalidated or the
// widget's size changed: tiles repaint every frame while the strip scrolls.
class HistoryPanelCachedPicture {
public:
    using Painter = std::function<void(QPainter&)>;

    void invalidate() { isStale_ = true; }
    void draw(QWidget& widget, QPainter& target, const Painter& paint);

private:
    QPixmap image_;
    bool isStale_ = true;
};

// A transparent child that draws above the siblings created before it and
// lets the pointer through to its parent.
class HistoryPanelPaintLayer : public QWidget {
public:
    HistoryPanelPaintLayer(HistoryPanelCachedPicture::Painter paint, QWidget* parent);

    void invalidate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistoryPanelCachedPicture::Painter paint_;
    HistoryPanelCachedPicture picture_;
};
