#pragma once

#include "Settings/SettingsServices.h"
#include "Settings/SettingsTab.h"
#include "Platform/NotificationCenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class ActionButton;
class AboutPane;
class CapturePane;
class FilesPane;
class GeneralPane;
class HistoryPane;
class PermissionsPane;
class QLabel;
#include <QMessageBox>
class QScrollArea;
class QVBoxLayout;
class RecordingPane;
class SettingsPane;
class ShortcutsPane;
class TabButton;
class ToolbarSettingsPane;
class UploadSettingsPane;

// The content of the settings window: the tab sidebar with the Launch or
// Quit button at its foot, and the selected tab's pane on the right. Every
// pane is built once, with the view.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    SettingsView(const SettingsServices& services, bool isStartup, QWidget* parent = nullptr);
    ~SettingsView() override;

    bool isStartup() const { return isStartup_; }
    void setStartup(bool startup);
    SettingsTab selectedTab() const { return selectedTab_; }
    void selectTab(SettingsTab tab);
    // Launch (startup, enabled once input and screen capture are granted) or Quit.
    void refreshBottomAction();
    // Re-reads every text in the current interface language.
    void updateLocalization();
    // Ends every shortcut recording in progress (the window closes).
    void cancelShortcutRecordings();
    void closePermissionGuide();

    std::function<void()> onLaunch;
    std::function<void(bool)> onMenuBarToggle;

    // For the window and for tests.
    ActionButton* launchButton() const { return launchButton_; }
    QLabel* detailTitleLabel() const { return detailTitle_; }
    QScrollArea* detailScrollArea() const { return detailScroll_; }
    const std::vector<TabButton*>& tabButtons() const { return tabButtons_; }
    QWidget* paneView(SettingsTab tab) const;
    GeneralPane* generalPane() const { return general_; }
    CapturePane* capturePane() const { return capture_; }
    RecordingPane* recordingPane() const { return recording_; }
    FilesPane* filesPane() const { return files_; }
    HistoryPane* historyPane() const { return history_; }
    AboutPane* aboutPane() const { return about_; }
    ShortcutsPane* shortcutsPane() const { return shortcuts_; }
    PermissionsPane* permissionsPane() const { return permissions_; }
    ToolbarSettingsPane* toolbarPane() const { return toolbar_; }
    UploadSettingsPane* uploadPane() const { return upload_; }
    // The quit confirmation while it is open.
    QMessageBox* quitConfirmation() const { return quitConfirmation_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildDetail();
    void buildPanes();
    void addPane(SettingsTab tab, SettingsPane* pane);
    void launchClicked();
    void confirmQuit();
    // Lights the tab that is under the pointer now, whichever one Qt last
    // saw the pointer enter.
    void refreshTabHover();
    void updatePermissionPolling();

    SettingsServices services_;
    bool isStartup_;
    bool shown_ = false;
    SettingsTab selectedTab_ = SettingsTab::general;
    ActionButton* launchButton_ = nullptr;
    std::vector<TabButton*> tabButtons_;
    QScrollArea* sidebarScroll_ = nullptr;
    QLabel* detailTitle_ = nullptr;
    QScrollArea* detailScroll_ = nullptr;
    QWidget* paneContainer_ = nullptr;
    QVBoxLayout* paneLayout_ = nullptr;
    std::map<SettingsTab, QWidget*> paneViews_;
    std::vector<SettingsPane*> panes_;
    GeneralPane* general_ = nullptr;
    CapturePane* capture_ = nullptr;
    RecordingPane* recording_ = nullptr;
    FilesPane* files_ = nullptr;
    HistoryPane* history_ = nullptr;
    AboutPane* about_ = nullptr;
    ShortcutsPane* shortcuts_ = nullptr;
    PermissionsPane* permissions_ = nullptr;
    ToolbarSettingsPane* toolbar_ = nullptr;
    UploadSettingsPane* upload_ = nullptr;
    QPointer<QMessageBox> quitConfirmation_;
    std::unique_ptr<NotificationCenter::ObserverToken> languageObserver_;
};
