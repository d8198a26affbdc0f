#pragma once

struct PlatformServices;

namespace SharedHistoryStore {

// Makes the process's history store over the composition root's services;
// they must outlive the event loop.
void make(const PlatformServices& services);

} // namespace SharedHistoryStore
