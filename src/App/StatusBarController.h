#pragma once

#include "Platform/NotificationCenter.h"
#include "UI/StatusMenuItem.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;

// The program's tray icon and its menu: the capture actions, the history,
// the settings, updates and quit. The menu is built anew whenever the
// language, the history switches or the shortcuts change; each capture item
// only calls its callback. Without a system tray nothing shows, and the
// program is still driven by its hot keys and the double tap. Main thread.
class StatusBarController final : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onTakeScreenshot;
        std::function<void()> onTakeFullScreenScreenshot;
        std::function<void()> onRecord;
        std::function<void()> onMergeImages;
        std::function<void()> onUploadFiles;
        std::function<void()> onColorPicker;
        std::function<void()> onOpenHistoryPanel;
        std::function<void()> onOpenSettings;
        std::function<void()> onCheckForUpdates;
        // The update item as the update state has it (read at each rebuild,
        // which every update state change starts); without it a plain
        // "check for updates" item calls onCheckForUpdates.
        std::function<StatusMenuItem()> updateItem;
        // Whether the history has a favourite (read at each rebuild).
        std::function<bool()> hasFavoriteHistoryEntries;
    };

    StatusBarController(Callbacks callbacks, QObject* parent);
    ~StatusBarController() override;

    void setMenuBarVisible(bool visible);
    bool isMenuBarVisible() const;
    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    // Builds the menu again from the current settings.
    void setupMenu();
    // Shows another menu in place of the tray's own (none: the tray's own
    // again); false when no tray shows it.
    bool setTemporaryMenu(QMenu* menu);

private:
    void rebuildLater();

    Callbacks callbacks_;
    QSystemTrayIcon* statusItem_;
    std::unique_ptr<QMenu> menu_;
    QPointer<QMenu> temporaryMenu_;
    bool rebuildPending_ = false;
    std::vector<std::unique_ptr<NotificationCenter::ObserverToken>> observers_;
};
