#pragma once

#include "Platform/GlobalHotKeys.h"

#include <map>
#include <set>
#include <utility>

// Hot keys for tests: records registrations, lets a test press one and mark a
// combination as owned by another program.
class FakeGlobalHotKeys final : public GlobalHotKeys {
public:
    struct Combination {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        bool operator==(const Combination&) const = default;
        auto operator<=>(const Combination&) const = default;
    };

    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    Status registerHotKey(quint32 id, quint32 keyCode, quint32 carbonModifiers) override;
    void unregisterHotKey(quint32 id) override { registrations_.erase(id); }

    const std::map<quint32, Combination>& registrations() const { return registrations_; }
    void holdElsewhere(Combination combination) { heldElsewhere_.insert(combination); }
    // Delivers a press of the combination, as the X server would; false when
    // nothing is registered for it.
    bool press(Combination combination);

private:
    Handler handler_;
    std::map<quint32, Combination> registrations_;
    std::set<Combination> heldElsewhere_;
};
