#pragma once

#include <QString>

namespace MainThreadNotifications {

// Posts through the default notification centre at once on the main thread;
// from another thread (a slow keychain write), on the main thread's next pass
// of its event loop: the observers are interface code.
void post(const QString& name);

} // namespace MainThreadNotifications
