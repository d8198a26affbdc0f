#pragma once

#include <functional>

// Runs body(begin, end) over [0, count) in chunks of `grain` items, on the
// calling thread and on idle threads of the global thread pool. Chunks are
// handed out as threads ask for them and the caller only waits for chunks
// that were taken, so a helper that starts late on a busy machine never holds
// it up. For loops over independent image rows.
void parallelRanges(int count, int grain, const std::function<void(int, int)>& body);
