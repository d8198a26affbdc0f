/*
 * Holds the one process-wide history store, which must be made by makeShared before shared hands
 * out a reference to it. A second makeShared keeps the first store and drops the new environment.
 */
#include "Capture/History/HistoryManager.h"

#include "Platform/UsageChecks.h"

#include <QStandardPaths>

namespace {

// Lives for the whole process once made.
HistoryManager*& sharedStore()
{
    static HistoryManager* store = nullptr;
    return store;
}

} // namespace

void HistoryManager::makeShared(Environment environment)
{
    if (sharedStore()) {
        if (UsageChecks::enabled()) {
            UsageChecks::fail("HistoryManager::makeShared called twice");
        }
        return;
    }
    sharedStore() = new HistoryManager(std::move(environment));
}

HistoryManager& HistoryManager::shared()
{
    if (!sharedStore()) {
        UsageChecks::fail("HistoryManager::shared before the composition root made it");
    }
    return *sharedStore();
}

QString HistoryManager::defaultDirectoryPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty location means none could be determined; without the temp fallback the result would
    // be "/vistel/History" at the filesystem root.
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    return base + QStringLiteral("/vistel/History");
}
