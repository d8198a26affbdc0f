#pragma once

#include <QWidget>

#include <functional>

// Shown inside the host view while a final action waits for the direct
// capture of the selected window: a message, a spinner and Cancel. A child of
// the overlay's view, so nothing can open under the overlay.
class WindowCaptureWaitPanel : public QWidget {
    Q_OBJECT
public:
    explicit WindowCaptureWaitPanel(QWidget* host);

    std::function<void()> onCancel;

protected:
    void paintEvent(QPaintEvent* event) override;
};
