#pragma once

#include <QWidget>

#include <functional>

class LoginItem;
class Permissions;
class QCheckBox;
class QLabel;
class QPushButton;

// Stands in for the settings window: the permissions the program needs, the
// login-item switch and, as the startup dialog, the Launch button (enabled
// once both permissions are granted; closing the startup dialog quits).
class StartupDialog final : public QWidget {
    Q_OBJECT
public:
    enum class Mode { startup, settings };

    StartupDialog(Permissions& permissions, LoginItem& loginItem, std::function<void()> onLaunch);

    void showAs(Mode mode);
    // Leaves startup mode and closes without quitting.
    void dismissForExternalOpen();
    Mode mode() const { return mode_; }
    QPushButton* launchButton() const { return launch_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    Permissions& permissions_;
    LoginItem& loginItem_;
    std::function<void()> onLaunch_;
    Mode mode_ = Mode::settings;
    QLabel* accessibility_;
    QLabel* screenCapture_;
    QLabel* explanation_;
    QCheckBox* launchAtLogin_;
    QPushButton* launch_;
};
