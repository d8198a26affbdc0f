/*
 * Binds the merge window's outside needs to the program's shared objects, so its code can call
 * plain functions instead of singletons.
 */
#include "ImageMerge/ImageMergeServices.h"

#include "History/Store/HistoryManager.h"
#include "Platform/Pasteboard.h"
#include "UI/ToastWindow.h"
#include "Utilities/Localizer.h"

ImageMergeServices ImageMergeServices::standard()
{
    ImageMergeServices services;
    services.pasteboard = &Pasteboard::general();
    services.addToHistory
        = [](const PointImage& image) { HistoryManager::shared().add(image, std::nullopt, std::nullopt); };
    // This one takes a key and localises it; showFailure below expects finished text.
    services.showToast = [](const QString& key) { ToastWindow::show(Localizer::string(key), nullptr, 1.5); };
    services.showFailure = [](const QString& text, double durationS) { ToastWindow::show(text, nullptr, durationS); };
    services.now = [] { return QDateTime::currentDateTime(); };
    return services;
}
