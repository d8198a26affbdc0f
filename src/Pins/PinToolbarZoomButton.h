#pragma once

#include <QAbstractButton>

#include <functional>

// The zoom percentage of the pin toolbar; a click resets the zoom.
class PinToolbarZoomButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PinToolbarZoomButton(QWidget* parent = nullptr);

    std::function<void()> onClick;

    // Shows the integer followed by "%".
    void setPercentage(int percentage);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
