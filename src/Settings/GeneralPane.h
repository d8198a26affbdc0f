#pragma once

#include "Settings/SettingsPane.h"

#include <functional>

class LoginItem;
class QComboBox;

// Language, the tray icon, starting at login and the copy toast.
class GeneralPane final : public SettingsPane {
public:
    GeneralPane(LoginItem* loginItem, QWidget* parent = nullptr);

    // Called with the new state when the user flips the tray-icon switch.
    std::function<void(bool)> onMenuBarToggle;

    void refreshLocalization() override;

    QComboBox* languagePicker() const { return languagePicker_; }
    const ToggleRow& menuBarRow() const { return menuBar_; }
    const ToggleRow& launchAtLoginRow() const { return launchAtLogin_; }
    const ToggleRow& copyToastRow() const { return copyToast_; }

private:
    void languageChanged(int index);
    void launchAtLoginToggled(bool enabled);

    LoginItem* loginItem_;
    QComboBox* languagePicker_ = nullptr;
    ToggleRow menuBar_;
    ToggleRow launchAtLogin_;
    ToggleRow copyToast_;
};
