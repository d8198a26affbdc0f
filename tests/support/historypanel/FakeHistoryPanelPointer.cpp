#include "support/historypanel/FakeHistoryPanelPointer.h"

namespace {

template <class State> class FakeMonitor final : public HistoryPanelPointer::Monitor {
public:
    FakeMonitor(std::weak_ptr<State> state, quint64 id)
        : state_(std::move(state))
        , id_(id)
    {
    }
    ~FakeMonitor() override
    {
        if (auto state = state_.lock()) {
            state->handlers.erase(id_);
        }
    }

private:
    std::weak_ptr<State> state_;
    quint64 id_;
};

} // namespace

FakeHistoryPanelPointer::FakeHistoryPanelPointer()
    : state_(std::make_shared<State>())
{
}

bool FakeHistoryPanelPointer::warp(QPointF screenPoint)
{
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
    return std::make_unique<FakeMonitor<State>>(state_, id);
}

void FakeHistoryPanelPointer::press(Button button, QPointF screenPoint)
{
    state_->location = screenPoint;
    const auto handlers = state_->handlers;
    for (const auto& [id, handler] : handlers) {
        handler(button, screenPoint);
    }
}
