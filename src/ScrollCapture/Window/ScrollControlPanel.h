#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>

class QAbstractButton;

// A floating panel with one button on the editor toolbar's background, for
// the scrolling capture's stop and the crop's confirm. It never takes the
// keyboard, so one click acts while another application is active.
class ScrollControlPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double buttonInset = 6;

    // frame: global screen coordinates (y-up). The panel takes the button.
    ScrollControlPanel(const QRectF& frame, QAbstractButton* button, std::function<void()> onTap);

    QAbstractButton* button() const { return button_; }
    void orderFront();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* button_;
    std::function<void()> onTap_;
};

// The stop button, standing in the toolbar's scroll-capture button's place.
class ScrollCaptureControlWindow final : public ScrollControlPanel {
    Q_OBJECT
public:
    // buttonRect: the toolbar button's frame (y-up); the panel is 6 pt larger
    // on every side, so the button sits where the toolbar's did.
    ScrollCaptureControlWindow(const QRectF& buttonRect, QAbstractButton* button, std::function<void()> onTap);
};

// The crop's confirm button at the bottom of the screen.
class ScrollCropControlWindow final : public ScrollControlPanel {
    Q_OBJECT
public:
    static constexpr double panelWidth = 56;
    static constexpr double panelHeight = 44;
    static constexpr double bottomInset = 36;

    ScrollCropControlWindow(const QRectF& visibleFrame, QAbstractButton* button, std::function<void()> onConfirm);
    static QRectF frameFor(const QRectF& visibleFrame);
};
