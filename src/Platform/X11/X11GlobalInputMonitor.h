#pragma once

#include "Platform/GlobalInputHandlers.h"
#include "Platform/GlobalInputMonitor.h"

#include <QObject>

#include <map>
#include <memory>
#include <set>
#include <vector>

class QSocketNotifier;

// XInput 2 raw key and button events of the root window, on a connection of
// its own that the main thread reads. Raw events reach us whatever window has
// the focus and whoever grabs the keyboard.
class X11GlobalInputMonitor final : public QObject, public GlobalInputMonitor {
    Q_OBJECT
public:
    X11GlobalInputMonitor();
    ~X11GlobalInputMonitor() override;

    std::unique_ptr<Subscription> addMonitor(Handler handler) override;
    bool isAvailable() const override { return available_; }
    quint32 currentModifiers() const override { return modifiers_; }

private:
    struct Connection;

    bool connect();
    void readKeyboardMapping();
    void readEvents();
    // An XInput generic event.
    void handleRawEvent(const void* event);
    quint32 modifiersOfHeldKeys() const;

    std::unique_ptr<Connection> connection_;
    QSocketNotifier* notifier_ = nullptr;
    quint8 xinputOpcode_ = 0;
    bool available_ = false;
    // Modifier bit of each modifier key's keycode; the keycodes of Escape.
    std::map<quint32, quint32> modifierKeycodes_;
    std::set<quint32> escapeKeycodes_;
    std::set<quint32> heldModifierKeycodes_;
    // Held when the monitor started, before it saw their keys go down.
    quint32 initialModifiers_ = 0;
    quint32 modifiers_ = 0;
    GlobalInputHandlers handlers_;
};
