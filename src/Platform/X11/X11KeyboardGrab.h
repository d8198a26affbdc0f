#pragma once

#include "Platform/KeyboardGrab.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class QSocketNotifier;
class QTimer;
class SerialQueue;
struct xcb_connection_t;

// An active grab of the core keyboard on a connection of its own. The main
// thread reads the key presses and beats a heartbeat; a watchdog on
// "vistel.keyboard-grab-watchdog" lets the keyboard go when the heartbeat
// stops for longer than the allowed stall.
class X11KeyboardGrab final : public QObject, public KeyboardGrab {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds heartbeatInterval { 100 };
    static constexpr std::chrono::milliseconds allowedStall { 1500 };

    X11KeyboardGrab();
    ~X11KeyboardGrab() override;

    bool grab(std::function<void()> onKeyDown) override;
    void release() override;
    bool isHeld() const override;

private:
    void readEvents();
    void watch();
    void ungrab();

    xcb_connection_t* connection_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* heartbeat_ = nullptr;
    std::function<void()> onKeyDown_;

    std::mutex lock_;
    std::condition_variable wake_;
    bool watching_ = false;
    std::atomic<bool> held_ { false };
    std::atomic<std::chrono::steady_clock::rep> lastBeat_ { 0 };
    std::unique_ptr<SerialQueue> watchdog_;
};
