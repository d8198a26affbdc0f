#pragma once

#include "Platform/NotificationCenter.h"
#include "Settings/SettingsServices.h"

#include <functional>
#include <memory>
#include <optional>

class SettingsView;
class SettingsWindow;

// The one settings window of the program, in its two roles: the startup
// dialog (opens on Permissions, bottom button Launch, closing it quits) and
// the ordinary settings (bottom button Quit, closing only hides it).
class SettingsWindowController final {
public:
    static constexpr int width = 760;
    static constexpr int settingsHeight = 560;
    static constexpr int startupHeight = 600;

    explicit SettingsWindowController(const SettingsServices& services);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // The process-wide controller, made once by the composition root.
    static void makeShared(const SettingsServices& services);
    static SettingsWindowController& shared();
    static bool hasShared();

    void showAsStartupDialog();
    // true opens Permissions, false keeps the last tab, nothing opens
    // Permissions only while something is missing. Before the permission
    // check has first answered, the window opens with the answer.
    void showAsSettings(std::optional<bool> focusingPermissions = std::nullopt);
    // Closes the startup dialog without quitting, when it is one.
    void dismissStartupDialogForExternalOpen();

    // Called with the tray-icon switch's new state.
    std::function<void(bool)> onMenuBarToggle;
    // Called after Launch closed the startup dialog.
    std::function<void()> onLaunch;

    bool isStartup() const { return isStartup_; }
    SettingsWindow* window() const { return window_.get(); }
    SettingsView* settingsView() const { return view_; }

private:
    // `then` runs once the tab the permissions pick is selected.
    void leaveStartupMode(const std::function<void()>& then = {});
    // Runs now when the permission check has answered, else with its first answer.
    void whenPermissionsAnswered(const std::function<void()>& then);
    void present();
    void presentPendingSettings();
    void resizeToHeight(int height);
    void launch();
    void windowWillClose();

    SettingsServices services_;
    bool isStartup_ = true;
    // Settings asked for that wait for the first answer.
    bool settingsPending_ = false;
    std::unique_ptr<SettingsWindow> window_;
    SettingsView* view_ = nullptr;
    std::unique_ptr<NotificationCenter::ObserverToken> languageToken_;
};
