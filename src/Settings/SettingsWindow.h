#pragma once

#include <QWidget>

#include <functional>

// The settings window: not resizable, always dark. Ctrl+W closes it; it
// reports closing to its controller.
class SettingsWindow final : public QWidget {
public:
    SettingsWindow();

    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
};
