#pragma once

#include "Platform/KeyMapping.h"

#include <QtGlobal>

#include <functional>
#include <memory>

// Input sent anywhere on the desktop, also to other programs' windows, as far
// as a capture session and the double-tap monitor need it: the held modifier
// keys, that some key went down (and whether it was Escape) and pointer button
// presses. Which other key was pressed is never reported, stored or logged.
class GlobalInputMonitor {
public:
    // The modifier bits shortcuts are stored with: Ctrl is Command, Alt is
    // Option, Super is Control.
    enum Modifier : quint32 {
        command = KeyMapping::cmdKey,
        shift = KeyMapping::shiftKey,
        option = KeyMapping::optionKey,
        control = KeyMapping::controlKey,
    };

    struct Event {
        enum class Kind { modifiersChanged, keyDown, buttonDown };
        Kind kind = Kind::modifiersChanged;
        // The modifiers held after the event.
        quint32 modifiers = 0;
        // keyDown: the key was Escape.
        bool isEscape = false;
        // buttonDown: 1 left, 2 middle, 3 right, 4 and above the wheel.
        int button = 0;
        // When the X server took the input (milliseconds of its clock); 0
        // where unknown.
        quint32 serverTimeMs = 0;
    };
    using Handler = std::function<void(const Event&)>;

    // Ends its monitor when destroyed.
    class Subscription {
    public:
        explicit Subscription(std::function<void()> remove)
            : remove_(std::move(remove))
        {
        }
        ~Subscription()
        {
            if (remove_) {
                remove_();
            }
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        std::function<void()> remove_;
    };

    virtual ~GlobalInputMonitor() = default;

    // Main thread. The handler runs on the main thread (also while a menu or
    // a modal dialog runs) until the subscription is destroyed. Where the
    // monitor is unavailable the handler is never called.
    virtual std::unique_ptr<Subscription> addMonitor(Handler handler) = 0;
    // False where global input cannot be watched (no X server, no XInput 2).
    virtual bool isAvailable() const = 0;
    // The modifiers held now, as far as the monitor has seen.
    virtual quint32 currentModifiers() const = 0;
};

// The monitor of the X server of $DISPLAY; without one, a monitor that is
// unavailable. Defined by the X11 platform library.
namespace GlobalInputMonitorFactory {
std::unique_ptr<GlobalInputMonitor> make();
} // namespace GlobalInputMonitorFactory
