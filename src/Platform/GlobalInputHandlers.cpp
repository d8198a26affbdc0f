/*
 * Keeps handlers in a shared map under rising ids. A subscription holds only a weak reference to
 * that map, so it may be destroyed after this object.
 */
#include "Platform/GlobalInputHandlers.h"

#include <vector>

std::unique_ptr<GlobalInputMonitor::Subscription> GlobalInputHandlers::add(GlobalInputMonitor::Handler handler)
{
    const int id = nextID_++;
    handlers_->emplace(id, std::move(handler));
    std::weak_ptr<std::map<int, GlobalInputMonitor::Handler>> handlers = handlers_;
    return std::make_unique<GlobalInputMonitor::Subscription>([handlers, id] {
        if (auto strong = handlers.lock()) {
            strong->erase(id);
        }
    });
}

void GlobalInputHandlers::deliver(const GlobalInputMonitor::Event& event) const
{
    // Ids are copied first, so erasing entries during delivery cannot invalidate the loop.
    std::vector<int> ids;
    for (const auto& [id, handler] : *handlers_) {
        ids.push_back(id);
    }
    for (const int id : ids) {
        const auto found = handlers_->find(id);
        if (found != handlers_->end()) {
            // The copy keeps the callable alive even if it erases its own entry.
            const GlobalInputMonitor::Handler handler = found->second;
            handler(event);
        }
    }
}
