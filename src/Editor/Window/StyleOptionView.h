#pragma once

#include <QWidget>

#include <functional>

class HoverToolTip;

// A small icon choice of a style bar (an arrow style, a stroke style): its
// hover tip, the pointing-hand cursor, and a tap reported to the bar.
class StyleOptionView : public QWidget {
    Q_OBJECT
public:
    explicit StyleOptionView(const QRect& frame, QWidget* parent = nullptr);

    QString hoverTip() const;
    void setHoverTip(const QString& text);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    std::function<void(StyleOptionView&)> onTap;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The icon's colour: the accent when selected, else the secondary label colour.
    QColor iconColor() const;

private:
    HoverToolTip* hoverTip_;
    bool selected_ = false;
};
