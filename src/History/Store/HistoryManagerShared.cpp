/*
 * Publishes one store per process through an atomic pointer that does not own it: makeShared
 * registers the store it hands to its caller, shared and hasShared read the pointer, and unshare
 * withdraws it.
 */
#include "History/Store/HistoryManager.h"

#include "Platform/UsageChecks.h"

#include <QStandardPaths>

#include <atomic>

namespace {

// Set while the composition root's store exists.
std::atomic<HistoryManager*> sharedStore { nullptr };

} // namespace

std::unique_ptr<HistoryManager> HistoryManager::makeShared(Environment environment)
{
    auto store = std::make_unique<HistoryManager>(std::move(environment));
    HistoryManager* none = nullptr;
    // The exchange succeeds only from null, so a second store never replaces the first.
    if (!sharedStore.compare_exchange_strong(none, store.get()) && UsageChecks::enabled()) {
        UsageChecks::fail("HistoryManager::makeShared while another shared store exists");
    }
    return store;
}

HistoryManager& HistoryManager::shared()
{
    HistoryManager* store = sharedStore.load();
    if (!store) {
        UsageChecks::fail("HistoryManager::shared without the composition root's store");
    }
    return *store;
}

bool HistoryManager::hasShared()
{
    return sharedStore.load() != nullptr;
}

void HistoryManager::unshare()
{
    // Compares before clearing, so a store that was never registered cannot withdraw the one that
    // is.
    HistoryManager* self = this;
    sharedStore.compare_exchange_strong(self, nullptr);
}

QString HistoryManager::defaultDirectoryPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty answer means no data location could be determined.
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    return base + QStringLiteral("/vistel/History");
}
