/*
 * Keeps registrations by id and turns a pressed combination back into its id for the handler.
 */
#include "Platform/Fakes/FakeGlobalHotKeys.h"

GlobalHotKeys::Status FakeGlobalHotKeys::registerHotKey(quint32 id, quint32 keyCode, quint32 carbonModifiers)
{
    // Dropped first, so a refused change leaves the id with no combination.
    registrations_.erase(id);
    const Combination combination { keyCode, carbonModifiers };
    if (heldElsewhere_.contains(combination)) {
        return Status::heldByAnotherClient;
    }
    registrations_[id] = combination;
    return Status::registered;
}

bool FakeGlobalHotKeys::press(Combination combination)
{
    // Ids ascend, so the lowest wins a shared combination.
    for (const auto& [id, registered] : registrations_) {
        if (registered == combination) {
            if (handler_) {
                handler_(id);
            }
            return true;
        }
    }
    return false;
}
