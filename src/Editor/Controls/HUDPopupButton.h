#pragma once

#include <QAbstractButton>
#include <QFont>

// A flat button with a title and a downward chevron; its owner answers the
// click by popping up a menu of its own under it.
class HUDPopupButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double horizontalPad = 8;
    static constexpr double chevronSize = 9;
    static constexpr double chevronGap = 6;

    explicit HUDPopupButton(const QRect& frame, QWidget* parent = nullptr);

    static QFont labelFont();
    const QString& titleText() const { return titleText_; }
    // Also the hover tip.
    void setTitleText(const QString& text);
    const QString& hoverTip() const;
    bool isHovering() const { return hovering_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString titleText_;
    class HoverToolTip* hoverTip_;
    bool hovering_ = false;
};
