#pragma once

#include "Platform/GlobalInputMonitor.h"

#include <memory>

class OwnWindowPresses;

namespace TestSupport {

// Counts the Escape and right-button presses the desktop-wide monitor hears,
// and waits until every question its other handlers asked about them, of
// which window of ours got them, has been answered: the answers come in the
// order the questions were asked.
class TracedDesktopPresses {
public:
    TracedDesktopPresses(GlobalInputMonitor& monitor, OwnWindowPresses& presses);
    ~TracedDesktopPresses();

    int heard() const { return heard_; }
    // True once `count` were heard and the answers about them are delivered.
    bool waitUntilTraced(int count);

private:
    OwnWindowPresses& presses_;
    std::unique_ptr<GlobalInputMonitor::Subscription> subscription_;
    int heard_ = 0;
};

} // namespace TestSupport
