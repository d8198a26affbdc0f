#pragma once

#include <QObject>

class QWidget;

// Cuts a window to a rounded rectangle (an X shape, without translucency)
// and keeps the cut as the window is resized. Owned by the window.
class WindowShapeMask final : public QObject {
    Q_OBJECT
public:
    // The rectangle is the window's rect inset on every side.
    WindowShapeMask(QWidget* window, double inset, double cornerRadius);
    ~WindowShapeMask() override;

    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    double inset_;
    double cornerRadius_;
};
