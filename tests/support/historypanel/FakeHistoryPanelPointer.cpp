/*
 * Simulates the pointer with a stored position and a table of press handlers. The removal given to
 * a monitor handle holds the state weakly, so it does nothing once the pointer is gone.
 */
#include "support/historypanel/FakeHistoryPanelPointer.h"

#include "support/historypanel/RemovingHandle.h"

FakeHistoryPanelPointer::FakeHistoryPanelPointer()
    : state_(std::make_shared<State>())
{
}

bool FakeHistoryPanelPointer::warp(QPointF screenPoint)
{
    // A refused warp changes neither the position nor the count.
    if (failsWarps) {
        return false;
    }
    ++state_->warps;
    state_->location = screenPoint;
    return true;
}

std::unique_ptr<HistoryPanelPointer::Monitor> FakeHistoryPanelPointer::monitorPresses(PressHandler handler)
{
    const quint64 id = state_->nextID++;
    state_->handlers[id] = std::move(handler);
    std::weak_ptr<State> state = state_;
    return std::make_unique<RemovingHandle<Monitor>>([state, id] {
        if (auto alive = state.lock()) {
            alive->handlers.erase(id);
        }
    });
}

void FakeHistoryPanelPointer::press(Button button, QPointF screenPoint)
{
    state_->location = screenPoint;
    // Loops over a copy, since a handler may add or remove monitors. One removed during the press
    // is still called for it; one added waits for the next.
    const auto handlers = state_->handlers;
    for (const auto& [id, handler] : handlers) {
        handler(button, screenPoint);
    }
}
