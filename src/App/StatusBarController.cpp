/*
 * Builds the tray menu from the callbacks and the current settings and hangs it on the tray icon.
 * The constructor makes the icon and a first menu, then shows the icon and starts listening for
 * changes. A change notice goes through rebuildLater, which folds a burst of notices into one
 * setupMenu on a later turn of the event loop. The current menu is owned through menu_, while
 * temporaryMenu_ is merely watched and takes precedence for as long as it exists, also across
 * rebuilds.
 */
#include "App/StatusBarController.h"

#include "App/StatusBarIcon.h"
#include "Trigger/HotkeyManager.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

using Action = HotkeyManager::Action;

// The menu owns the item and is also the context of the connection, so both end with the menu. An
// empty callback leaves an item that does nothing when chosen, and an icon the theme lacks leaves
// the item with text alone.
QAction* addItem(QMenu& menu, const char* titleKey, const char* iconName, const std::function<void()>& callback)
{
    QAction* item = menu.addAction(Localizer::string(QLatin1String(titleKey)));
    const QIcon icon = QIcon::fromTheme(QLatin1String(iconName));
    if (!icon.isNull()) {
        item->setIcon(icon);
    }
    QObject::connect(item, &QAction::triggered, &menu, [callback] {
        if (callback) {
            callback();
        }
    });
    return item;
}

// An action that has no hotkey at the moment leaves the item as it is.
void applyHotkey(QAction& item, Action action)
{
    if (const auto hotkey = HotkeyManager::currentHotkey(action)) {
        HotkeyManager::apply(hotkey->keyCode, hotkey->modifiers, item);
    }
}

} // namespace

StatusBarController::StatusBarController(Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , callbacks_(std::move(callbacks))
    , statusItem_(new QSystemTrayIcon(this))
{
    statusItem_->setIcon(StatusBarIcon::make());
    statusItem_->setToolTip(QStringLiteral("vistel"));
    setupMenu();
    // No main window to show: a plain click opens the menu as well.
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // temporaryMenu_ turns null by itself when that menu is deleted, so a click then falls
        // back to the own menu.
        QMenu* shown = temporaryMenu_ ? temporaryMenu_.data() : menu_.get();
        if (reason == QSystemTrayIcon::Trigger && shown && !shown->isVisible()) {
            const QRect icon = statusItem_->geometry();
            // Not every platform reports where the tray icon is; an empty rectangle opens the menu
            // at the pointer instead.
            shown->popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
        }
    });
    statusItem_->setVisible(true);
    for (const QLatin1String name : { NotificationNames::languageDidChange,
             NotificationNames::historyCacheEnabledDidChange, NotificationNames::clipboardTextCacheEnabledDidChange,
             NotificationNames::hotkeyDidChange, NotificationNames::updateStateDidChange }) {
        // The handler holds a QPointer rather than this, so a notice that arrives after the
        // controller is gone does nothing.
        QPointer<StatusBarController> self(this);
        observers_.push_back(NotificationCenter::defaultCenter().addObserver(name, [self] {
            if (self) {
                self->rebuildLater();
            }
        }));
    }
}

StatusBarController::~StatusBarController()
{
    // The icon is a child object and is deleted by the QObject base, after menu_ has gone with the
    // members. Detaching first keeps the icon from using a menu that is being destroyed.
    statusItem_->setContextMenu(nullptr);
}

void StatusBarController::setMenuBarVisible(bool visible)
{
    statusItem_->setVisible(visible);
}

bool StatusBarController::isMenuBarVisible() const
{
    return statusItem_->isVisible();
}

bool StatusBarController::setTemporaryMenu(QMenu* menu)
{
    temporaryMenu_ = menu;
    statusItem_->setContextMenu(menu ? menu : menu_.get());
    // The menu is set in either case; the result tells the caller whether the user has a way to
    // reach it.
    return statusItem_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void StatusBarController::rebuildLater()
{
    // The exchange sets the flag and returns its old value: of three notices in a row the first
    // starts the timer and the other two return here.
    if (std::exchange(rebuildPending_, true)) {
        return;
    }
    QTimer::singleShot(0, this, [this] {
        // Cleared before the build, so that a change arriving during setupMenu can queue another
        // one.
        rebuildPending_ = false;
        setupMenu();
    });
}

void StatusBarController::setupMenu()
{
    // The new menu is filled completely before it replaces the old one, which stays usable until
    // then.
    auto menu = std::make_unique<QMenu>();
    QAction* screenshot = addItem(*menu, "takeScreenshot", "transform-crop", callbacks_.onTakeScreenshot);
    if (const auto hotkey = HotkeyManager::currentHotkey(Action::screenshot)) {
        HotkeyManager::apply(hotkey->keyCode, hotkey->modifiers, *screenshot);
    } else {
        // The double tap of Ctrl.
        screenshot->setText(screenshot->text() + QStringLiteral("\tCtrl, Ctrl"));
    }
    applyHotkey(*addItem(*menu, "takeFullScreenScreenshot", "video-display", callbacks_.onTakeFullScreenScreenshot),
        Action::fullScreenScreenshot);
    applyHotkey(*addItem(*menu, "record", "media-record", callbacks_.onRecord), Action::record);
    applyHotkey(*addItem(*menu, "mergeImages", "view-grid", callbacks_.onMergeImages), Action::imageMerge);
    applyHotkey(*addItem(*menu, "uploadFilesMenu", "document-send", callbacks_.onUploadFiles), Action::finderUpload);
    applyHotkey(*addItem(*menu, "colorPicker", "color-picker", callbacks_.onColorPicker), Action::colorPicker);
    menu->addSeparator();
    // A missing callback counts as no favourite.
    const bool hasFavorite = callbacks_.hasFavoriteHistoryEntries && callbacks_.hasFavoriteHistoryEntries();
    // Favourites outlive a history switch that is turned off, so the panel must stay reachable
    // while there is one.
    if (Defaults::historyCacheEnabled() || Defaults::clipboardTextCacheEnabled() || hasFavorite) {
        applyHotkey(*addItem(*menu, "historyPanelMenu", "document-open-recent", callbacks_.onOpenHistoryPanel),
            Action::historyPanel);
        menu->addSeparator();
    }
    QAction* settings = addItem(*menu, "settings", "preferences-system", callbacks_.onOpenSettings);
    // Text after the tab is shown in the shortcut column; it registers no shortcut.
    settings->setText(settings->text() + QStringLiteral("\tCtrl+,"));
    if (callbacks_.updateItem) {
        const StatusMenuItem update = callbacks_.updateItem();
        QAction* item = menu->addAction(update.title);
        if (const QIcon icon = QIcon::fromTheme(update.iconName); !icon.isNull()) {
            item->setIcon(icon);
        }
        item->setEnabled(update.enabled);
        QObject::connect(item, &QAction::triggered, menu.get(), [action = update.action] {
            if (action) {
                action();
            }
        });
    } else {
        addItem(*menu, "checkForUpdatesMenu", "system-software-update", callbacks_.onCheckForUpdates);
    }
    menu->addSeparator();
    QAction* quit = addItem(*menu, "quitApp", "application-exit", [] { QCoreApplication::quit(); });
    quit->setText(quit->text() + QStringLiteral("\tCtrl+Q"));

    statusItem_->setContextMenu(temporaryMenu_ ? temporaryMenu_.data() : menu.get());
    // The old menu may be the one that is open and sent this change.
    if (menu_) {
        // The pointer has to be released first: assigning to menu_ while it still owned the old
        // menu would delete it at once, possibly in the middle of its own signal.
        menu_.release()->deleteLater();
    }
    menu_ = std::move(menu);
}
