#pragma once

#include <QWidget>

#include <functional>

// The file upload window itself: Ctrl+W closes it like the close button, and
// either is refused while shouldClose answers false.
class FinderUploadWindow final : public QWidget {
    Q_OBJECT
public:
    explicit FinderUploadWindow(QWidget* parent = nullptr);

    std::function<bool()> shouldClose;
    // Runs when the window has closed.
    std::function<void()> willClose;

protected:
    void closeEvent(QCloseEvent* event) override;
};
