#pragma once

#include <QAbstractButton>

// A borderless clickable row that lights up under the pointer. Its child
// widgets only show content: clicks on them reach the row.
class HoverButton : public QAbstractButton {
public:
    explicit HoverButton(QWidget* parent = nullptr);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    bool isHovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    double cornerRadius_ = 10;
    bool hovered_ = false;
};
