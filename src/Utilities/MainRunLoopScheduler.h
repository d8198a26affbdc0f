#pragma once

#include <functional>

// Hands work to the main thread from anywhere (hot-key handlers, worker
// threads, capture results). Blocks run once, on the main thread, in the order
// they were handed in for the same kind of scheduling.
namespace MainRunLoopScheduler {

using Block = std::function<void()>;

// Runs the block on the next pass of the main event loop, also while a menu
// is open or a modal dialog runs (their nested loops dispatch it too).
void perform(Block block);

// Runs the block on the main thread once no popup menu is open and no modal
// dialog runs; until then it waits, behind earlier blocks of this kind.
void performInDefaultMode(Block block);

} // namespace MainRunLoopScheduler
