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
    // The rounded background shared with the toolbar strips.
    static void paintBackground(QWidget& view);

protected:
    void paintEvent(QPaintEvent* event) override;
};
