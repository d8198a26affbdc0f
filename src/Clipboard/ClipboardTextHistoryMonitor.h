#pragma once

#include "Clipboard/ClipboardHistorySink.h"
#include "Platform/NotificationCenter.h"

#include <QObject>

#include <memory>

class Pasteboard;
struct PasteboardSnapshot;
class QTimer;

// Records what the user copies in other applications (texts, colour codes,
// file lists) into the history, by polling the clipboard's change count twice
// a second while clipboard text recording is on. Content carrying the skip
// marker (the program's own copies) and content a password manager marks as
// secret is passed over. Reading never waits for the program that copied:
// what it sends comes later, within bounds, and is recorded only while the
// clipboard still holds it. Main thread only.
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
    bool isCurrent(qint64 reference) const;
    void record(const PasteboardSnapshot& snapshot, qint64 reference);
    void recordText(const PasteboardSnapshot& snapshot);

    Pasteboard& pasteboard_;
    ClipboardHistorySink sink_;
    ClipboardHistorySettings settings_;
    NotificationCenter& notificationCenter_;
    std::unique_ptr<QTimer> timer_;
    qint64 lastChangeCount_ = 0;
    bool isStarted_ = false;
    std::unique_ptr<NotificationCenter::ObserverToken> settingObserver_;
    // Reads under way answer to this; a stop drops them.
    std::unique_ptr<QObject> reads_ = std::make_unique<QObject>();
};
