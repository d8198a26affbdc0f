#include "Clipboard/FinderSelection.h"

#include "Clipboard/ClipboardImageSource.h"
#include "Clipboard/PasteboardFileURLs.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/BackgroundDelivery.h"
#include "Platform/FileNameBytes.h"

#include <algorithm>
#include <iterator>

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

namespace {

QList<QUrl> regularFiles(const QList<QUrl>& urls)
{
    QList<QUrl> result;
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(result),
        [](const QUrl& url) { return UntrustedImageInput::isRegularFile(FileNameBytes::localPath(url)); });
    return result;
}

} // namespace

void FinderSelection::readFileURLs(
    const Pasteboard& pasteboard, QObject* context, std::function<void(QList<QUrl>)> handler)
{
    readSelectionURLs(pasteboard, context, [context, handler = std::move(handler)](const QList<QUrl>& urls) {
        if (urls.isEmpty()) {
            handler({});
            return;
        }
        BackgroundDelivery::run<QList<QUrl>>(
            context, [urls] { return regularFiles(urls); }, handler);
    });
}

QList<QUrl> FinderSelection::currentFileURLs(const Pasteboard& pasteboard)
{
    return regularFiles(currentSelectionURLs(pasteboard));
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
