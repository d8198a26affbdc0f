#pragma once

#include "Platform/GlobalInputMonitor.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class OwnWindowPresses;
class QWidget;

// The Escape key of one session of ours (a recording, a countdown): pressed in
// one of the session's own windows, where it is swallowed, or in another
// program, where the desktop-wide monitor only hears it. Menus, dialogs and
// every other window of ours keep their own Escape. Main thread only.
class SessionEscapeMonitors final : public QObject {
public:
    // Whether an Escape with Shift, Ctrl, Alt or Super held is one.
    enum class ModifiedEscape { ignored, counts };
    struct Options {
        // Escape in other programs; without it only the session's windows count.
        GlobalInputMonitor* inputMonitor = nullptr;
        // Which window of ours a press the monitor heard went to; without it, none of ours.
        OwnWindowPresses* ownPresses = nullptr;
        ModifiedEscape modifiedEscape = ModifiedEscape::ignored;
    };

    // sessionWindows: the session's own windows at the moment of a press.
    SessionEscapeMonitors(Options options, std::function<std::vector<const QWidget*>()> sessionWindows,
        std::function<void()> onEscape, QObject* parent);
    ~SessionEscapeMonitors() override;

    // Both may run inside onEscape; an answer still due from before a removal never comes.
    void install();
    void remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void heardOnDesktop(const GlobalInputMonitor::Event& event);
    bool isSessionWindow(const QObject* object) const;
    bool isSessionWindow(quintptr nativeWindow) const;

    Options options_;
    std::function<std::vector<const QWidget*>()> sessionWindows_;
    std::function<void()> onEscape_;
    std::unique_ptr<GlobalInputMonitor::Subscription> globalMonitor_;
    bool installed_ = false;
    // Counts installations: an answer asked for under an earlier one is dropped.
    quint64 generation_ = 0;
};
