#pragma once

#include <QWidget>

// The floating style bars' common body: the rounded toolbar background, and
// the drop shadow every floating editor bar carries.
class FloatingBarView : public QWidget {
    Q_OBJECT
public:
    explicit FloatingBarView(const QRect& frame, QWidget* parent = nullptr);

    // Black at 0.25, blur 10, two points down.
    static void styleFloatingHUD(QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;
};
