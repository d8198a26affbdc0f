#pragma once

#include <memory>

class HistoryManager;
struct PlatformServices;

namespace SharedHistoryStore {

// Makes the process's history store over the composition root's services,
// which must outlive it: destroying it ends its work (see ~HistoryManager).
std::unique_ptr<HistoryManager> make(const PlatformServices& services);

} // namespace SharedHistoryStore
