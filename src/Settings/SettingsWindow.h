#pragma once

#include <QWidget>

#include <functional>

// The settings window: not resizable, always dark. Ctrl+W closes it; it
// reports closing and losing the focus to its controller.
class SettingsWindow final : public QWidget {
public:
    SettingsWindow();

    std::function<void()> onClose;
    std::function<void()> onDeactivate;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
};
