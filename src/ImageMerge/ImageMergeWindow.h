#pragma once

#include <QWidget>

#include <functional>

// The merge window's top-level widget: Ctrl+W (and only Ctrl+W) closes it,
// and closing tells its controller.
class ImageMergeWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImageMergeWindow(QWidget* parent = nullptr);

    std::function<void()> onWillClose;

protected:
    void closeEvent(QCloseEvent* event) override;
};
