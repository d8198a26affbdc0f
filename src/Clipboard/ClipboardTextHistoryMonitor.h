#pragma once

#include "Clipboard/ClipboardHistorySink.h"
#include "Platform/NotificationCenter.h"

#include <memory>

class Pasteboard;
class QTimer;

// Records what the user copies in other applications (texts, colour codes,
// file lists) into the history, by polling the clipboard's change count twice
// a second while clipboard text recording is on. Content carrying the skip
// marker (the program's own copies) and content a password manager marks as
// secret is passed over. Main thread only.
class ClipboardTextHistoryMonitor {
public:
    static constexpr int pollIntervalMs = 500;

    ClipboardTextHistoryMonitor(Pasteboard& pasteboard, ClipboardHistorySink sink, ClipboardHistorySettings settings,
        NotificationCenter& notificationCenter);
    ~ClipboardTextHistoryMonitor();
    ClipboardTextHistoryMonitor(const ClipboardTextHistoryMonitor&) = delete;
    ClipboardTextHistoryMonitor& operator=(const ClipboardTextHistoryMonitor&) = delete;

    void start();
    void stop();

    void cacheSettingChanged();
    void updateTimerState();
    void pollPasteboard();

    bool isStarted() const { return isStarted_; }
    bool hasTimer() const { return timer_ != nullptr; }
    const QTimer* timer() const { return timer_.get(); }
    qint64 lastChangeCount() const { return lastChangeCount_; }

private:
    void startTimer();
    bool isMarkedSecret() const;

    Pasteboard& pasteboard_;
    ClipboardHistorySink sink_;
    ClipboardHistorySettings settings_;
    NotificationCenter& notificationCenter_;
    std::unique_ptr<QTimer> timer_;
    qint64 lastChangeCount_ = 0;
    bool isStarted_ = false;
    std::unique_ptr<NotificationCenter::ObserverToken> settingObserver_;
};
