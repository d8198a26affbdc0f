#pragma once

#include "Platform/GlobalInputHandlers.h"
#include "Platform/GlobalInputMonitor.h"

// A monitor that tests drive by hand.
class FakeGlobalInputMonitor final : public GlobalInputMonitor {
public:
    std::unique_ptr<Subscription> addMonitor(Handler handler) override;
    bool isAvailable() const override { return available; }
    quint32 currentModifiers() const override { return modifiers_; }

    // Delivers the event to every monitor, as the desktop would; keeps its
    // modifiers as the current ones.
    void send(const Event& event);
    void pressEscape(quint32 modifiers = 0);
    void pressKey(quint32 modifiers = 0);
    void pressButton(int button, quint32 modifiers = 0);
    void changeModifiers(quint32 modifiers);
    size_t monitorCount() const { return handlers_.count(); }

    bool available = true;

private:
    GlobalInputHandlers handlers_;
    quint32 modifiers_ = 0;
};
