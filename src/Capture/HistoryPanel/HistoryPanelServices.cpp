/*
 * Fills the panel's service bundle with process-wide instances. The services are held as plain
 * pointers, so copying the bundle shares the same objects and passes on no ownership. openSettings
 * is left empty here, for the caller to set.
 */
#include "Capture/HistoryPanel/HistoryPanelServices.h"

#include "Capture/History/HistoryImagePreviewLoader.h"
#include "Capture/History/HistoryManager.h"
#include "Capture/HistoryPanel/HistoryPanelClock.h"
#include "Capture/HistoryPanel/HistoryPanelPointer.h"
#include "Platform/NotificationCenter.h"

HistoryPanelServices HistoryPanelServices::standard(HistoryPreviewHotkey* previewHotkey)
{
    HistoryPanelServices services;
    services.store = &HistoryManager::shared();
    services.previews = &HistoryImagePreviewLoader::shared();
    services.clock = &HistoryPanelClock::system();
    services.pointer = &HistoryPanelPointer::system();
    services.previewHotkey = previewHotkey;
    services.center = &NotificationCenter::defaultCenter();
    services.isFavorite = [](const QUrl& url) { return HistoryManager::isFavorite(url); };
    return services;
}
