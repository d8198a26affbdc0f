#include "support/x11/TracedDesktopPresses.h"

#include "Platform/OwnWindowPresses.h"
#include "support/TestSupport.h"

#include <QObject>

namespace TestSupport {

TracedDesktopPresses::TracedDesktopPresses(GlobalInputMonitor& monitor, OwnWindowPresses& presses)
    : presses_(presses)
    , subscription_(monitor.addMonitor([this](const GlobalInputMonitor::Event& event) {
        using Kind = GlobalInputMonitor::Event::Kind;
        if ((event.kind == Kind::keyDown && event.isEscape) || (event.kind == Kind::buttonDown && event.button == 3)) {
            ++heard_;
        }
    }))
{
}

TracedDesktopPresses::~TracedDesktopPresses() = default;

bool TracedDesktopPresses::waitUntilTraced(int count)
{
    if (!waitUntil([&] { return heard_ >= count; })) {
        return false;
    }
    // Every handler of the presses has run: the questions they asked are all
    // before this one, and their answers are posted before its answer.
    bool answered = false;
    QObject context;
    presses_.findReceiver(OwnWindowPresses::Kind::key, 0, &context, [&](quintptr) { answered = true; });
    return waitUntil([&] { return answered; });
}

} // namespace TestSupport
