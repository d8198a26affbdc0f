#pragma once

#include <QWidget>

// A hairline in the chrome's separator colour; its owner gives it its thickness.
class AdaptiveSeparatorView : public QWidget {
    Q_OBJECT
public:
    explicit AdaptiveSeparatorView(const QRect& frame, QWidget* parent = nullptr);

    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyAppearance();

    QColor color_;
};
