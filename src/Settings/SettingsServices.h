#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class AudioDevices;
class CrashLogSource;
class HotkeyManager;
class LoginItem;
class UpdateStatusSource;
class Workspace;

// What the desktop grants the program now.
struct PermissionState {
    bool accessibility = false;
    bool screenCapture = false;
    // Localisation keys of why something is missing.
    QStringList explanationKeys;
};

// How many entries the history keeps now, by kind; asked before a smaller
// limit or a switched-off cache deletes some.
struct HistoryCounts {
    int captures = 0;
    int clipboardTexts = 0;
};

// The services the settings window works with, made by the composition root;
// tests hand in fakes. Absent services leave their controls inert.
struct SettingsServices {
    // Probes afresh on every call: the startup dialog follows a desktop that
    // changes while it is open. Called on the permission queue only, never on
    // the main thread.
    std::function<PermissionState()> probePermissions;
    // How often the shown Permissions tab (or startup dialog) probes again.
    std::chrono::milliseconds permissionRefreshInterval { 1500 };
    // How long the first settings of a run wait for the permission check,
    // whose answer picks their tab, before they open without it.
    std::chrono::milliseconds firstAnswerWait { 1000 };
    LoginItem* loginItem = nullptr;
    // The recording inputs; also what counts as microphone access here
    // (listed on the permission queue as well as on the main thread).
    std::shared_ptr<AudioDevices> audioDevices;
    std::shared_ptr<Workspace> workspace;
    HotkeyManager* hotkeys = nullptr;
    std::function<bool()> hasFavoriteHistoryEntries;
    std::function<HistoryCounts()> historyCounts;
    // Opens a web address or a folder; the desktop's default handler otherwise.
    std::function<void(const QUrl&)> openUrl;
    // Starts the desktop's sound settings; false when none is installed.
    std::function<bool()> openSoundSettings;
    // The update state and the crash reports; absent until those exist.
    std::shared_ptr<UpdateStatusSource> updates;
    std::shared_ptr<CrashLogSource> crashLogs;
    // The program's version ("1.2.0"); empty shows an em dash.
    QString version;
    // Ends the program (quit after confirmation, closing the startup dialog).
    std::function<void()> terminate;
};
