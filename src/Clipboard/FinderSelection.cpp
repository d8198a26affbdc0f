#include "Clipboard/FinderSelection.h"

#include "Clipboard/ClipboardImageSource.h"
#include "Clipboard/PasteboardFileURLs.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/FileNameBytes.h"

namespace {

QList<QUrl> currentSelectionURLs(const Pasteboard& pasteboard)
{
    return PasteboardFileURLs::read(pasteboard);
}

} // namespace

void FinderSelection::readSelectionURLs(
    const Pasteboard& pasteboard, QObject* context, std::function<void(QList<QUrl>)> handler)
{
    pasteboard.read(PasteboardFileURLs::request(), context,
        [context, handler = std::move(handler)](const PasteboardSnapshot& snapshot) {
            PasteboardFileURLs::fileListAsync(
                snapshot, context, [handler](const std::optional<PasteboardFileURLs::FileList>& list) {
                    handler(list ? list->urls : QList<QUrl>());
                });
        });
}

QList<QUrl> FinderSelection::currentFileURLs(const Pasteboard& pasteboard)
{
    QList<QUrl> result;
    for (const QUrl& url : currentSelectionURLs(pasteboard)) {
        if (UntrustedImageInput::isRegularFile(FileNameBytes::localPath(url))) {
            result.append(url);
        }
    }
    return result;
}

QList<QUrl> FinderSelection::currentImageFileURLs(const Pasteboard& pasteboard)
{
    QList<QUrl> result;
    for (const QUrl& url : currentSelectionURLs(pasteboard)) {
        if (ClipboardImageSource::isImageFile(url)) {
            result.append(url);
        }
    }
    return result;
}

std::optional<QUrl> FinderSelection::currentImageFileURL(const Pasteboard& pasteboard)
{
    const QList<QUrl> urls = currentSelectionURLs(pasteboard);
    if (urls.size() == 1 && ClipboardImageSource::isImageFile(urls.front())) {
        return urls.front();
    }
    return std::nullopt;
}

void FinderSelection::clearSelection() { }
