/*
 * Declares a clickable emoji cell whose emoji and font size are fixed at construction, while its
 * selected state is set from outside.
 */
#pragma once

#include <QWidget>

#include <functional>

// One emoji of the emoji bar or picker; a press chooses it.
class EmojiChoiceView : public QWidget {
    Q_OBJECT
public:
    EmojiChoiceView(const QString& emoji, double fontSize, const QRect& frame, QWidget* parent = nullptr);

    const QString& emoji() const { return emoji_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHovering() const { return hovering_; }

    // Receives the cell's emoji on each left press, also when the cell is already selected; may be
    // left empty.
    std::function<void(const QString&)> onSelect;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString emoji_;
    double fontSize_;
    bool selected_ = false;
    bool hovering_ = false;
};
