#pragma once

#include "Platform/GlobalInputMonitor.h"

#include <map>
#include <memory>

// The handlers of one global input monitor: added with a subscription that
// removes them, called in the order they were added.
class GlobalInputHandlers {
public:
    std::unique_ptr<GlobalInputMonitor::Subscription> add(GlobalInputMonitor::Handler handler);
    // A handler may remove monitors (its own too) while it runs.
    void deliver(const GlobalInputMonitor::Event& event) const;
    size_t count() const { return handlers_->size(); }

private:
    std::shared_ptr<std::map<int, GlobalInputMonitor::Handler>> handlers_
        = std::make_shared<std::map<int, GlobalInputMonitor::Handler>>();
    int nextID_ = 0;
};
