/*
 * Binds the side effects of uploading to the process-wide history, toasts and clipboard; callers
 * reach them through the replaceable members.
 */
#include "Upload/Window/UploadEnvironment.h"

#include "History/Store/HistoryManager.h"
#include "Platform/Pasteboard.h"
#include "UI/ToastWindow.h"

UploadEnvironment UploadEnvironment::standard()
{
    UploadEnvironment environment;
    environment.addToHistory = [](const PointImage& image, const std::optional<QUrl>& cloudURL) {
        HistoryManager::shared().add(image, cloudURL, std::nullopt);
    };
    environment.showToast = [](const QString& message, QScreen* screen, double durationS) {
        ToastWindow::show(message, screen, durationS);
    };
    environment.dismissToast = [] { ToastWindow::dismissForCaptureIfNeeded(); };
    return environment;
}

void UploadEnvironment::copyText(const QString& text) const
{
    // The standard environment leaves pasteboard null, so the general clipboard is looked up at
    // each copy.
    Pasteboard& target = pasteboard ? *pasteboard : Pasteboard::general();
    target.write({ { PasteboardType::plainText, text.toUtf8() } });
}
