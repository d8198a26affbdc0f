#pragma once

#include <QMenu>

#include <functional>

class QAction;

// The recording's controls in the tray icon's menu, for a recording that
// leaves no room for the floating bar anywhere: the elapsed time, pause or
// resume, stop, and the last notice that had no room on screen.
class RecordingTrayMenu final : public QMenu {
    Q_OBJECT
public:
    RecordingTrayMenu();

    std::function<void()> onStopRecording;
    std::function<void()> onPauseRecording;
    std::function<void()> onResumeRecording;

    void updateElapsedSeconds(int elapsedSeconds);
    void setPaused(bool paused);
    void showNotice(const QString& text);

    QAction* elapsedItem() const { return elapsed_; }
    QAction* pauseItem() const { return pause_; }
    QAction* stopItem() const { return stop_; }
    QAction* noticeItem() const { return notice_; }
    bool isPaused() const { return isPaused_; }

private:
    QAction* elapsed_;
    QAction* pause_;
    QAction* stop_;
    QAction* notice_;
    bool isPaused_ = false;
};
