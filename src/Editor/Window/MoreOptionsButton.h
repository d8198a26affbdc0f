#pragma once

#include <QAbstractButton>

class HoverToolTip;

// The round "more" button of the emoji and beautify bars: an ellipsis in a
// circle, green with a background while active.
class MoreOptionsButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit MoreOptionsButton(QWidget* parent = nullptr);

    void configure(const QString& toolTip);
    bool isActive() const { return active_; }
    void setActive(bool active);
    bool isHovering() const { return hovering_; }
    QString hoverTip() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    HoverToolTip* hoverTip_;
    bool active_ = false;
    bool hovering_ = false;
};
