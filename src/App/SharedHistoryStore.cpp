/*
 * Wires the history store to the process's settings, extended attributes, trash and notification
 * center, and makes it as the shared instance.
 */
#include "App/SharedHistoryStore.h"

#include "App/PlatformServices.h"
#include "History/Store/DefaultsHistorySettings.h"
#include "History/Store/HistoryManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Trash.h"

namespace SharedHistoryStore {

std::unique_ptr<HistoryManager> make(const PlatformServices& services)
{
    HistoryManager::Environment environment;
    environment.directoryPath = HistoryManager::defaultDirectoryPath();
    environment.settings = std::make_shared<DefaultsHistorySettings>();
    // Attributes and trash are borrowed raw pointers, the trash owned by services; the settings
    // object is created here and shared instead.
    environment.attributes = services.attributes;
    environment.trash = services.trash.get();
    environment.center = &NotificationCenter::defaultCenter();
    return HistoryManager::makeShared(std::move(environment));
}

} // namespace SharedHistoryStore
