/*
 * Bundles the process-wide shared objects the panel uses into one struct of plain pointers, which
 * owns none of them.
 */
#include "History/Panel/HistoryPanelServices.h"

#include "History/Panel/HistoryPanelClock.h"
#include "History/Panel/HistoryPanelPointer.h"
#include "History/Store/HistoryImagePreviewLoader.h"
#include "History/Store/HistoryManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Pasteboard.h"

HistoryPanelServices HistoryPanelServices::standard(HistoryPreviewHotkey* previewHotkey, HistoryPanelPointer* pointer)
{
    HistoryPanelServices services;
    services.store = &HistoryManager::shared();
    services.previews = &HistoryImagePreviewLoader::shared();
    services.clock = &HistoryPanelClock::system();
    services.pointer = pointer ? pointer : &HistoryPanelPointer::system();
    // Unlike the pointer, the hotkey has no fallback: a null one stays null.
    services.previewHotkey = previewHotkey;
    services.center = &NotificationCenter::defaultCenter();
    services.pasteboard = &Pasteboard::general();
    services.isFavorite = [](const QUrl& url) { return HistoryManager::isFavorite(url); };
    services.setFavorite = [](bool favorite, const QUrl& url) { return HistoryManager::setFavorite(favorite, url); };
    // openSettings and previewPresenter are still empty here; a caller that wants them sets them
    // on the returned copy.
    return services;
}
