#include "Clipboard/PasteboardFileURLs.h"

#include "Platform/BackgroundDelivery.h"
#include "Platform/FileNameBytes.h"

namespace {

QList<QUrl> fileURLsFromLines(const QList<QByteArray>& lines)
{
    QList<QUrl> result;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            result.append(url);
        }
    }
    return result;
}

} // namespace

QList<QUrl> PasteboardFileURLs::fromUriList(const QByteArray& bytes)
{
    return fileURLsFromLines(bytes.split('\n'));
}

QList<QUrl> PasteboardFileURLs::fromGnomeCopiedFiles(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty()) {
        return {};
    }
    const QByteArray action = lines.takeFirst().trimmed();
    if (action != "copy" && action != "cut") {
        return {};
    }
    return fileURLsFromLines(lines);
}

PasteboardRequest PasteboardFileURLs::request()
{
    return PasteboardRequest::of(
        { { PasteboardType::uriList, maxListBytes }, { PasteboardType::gnomeCopiedFiles, maxListBytes } });
}

namespace {

// The bytes up to the last line break of a list that did not come whole.
QByteArray wholeLines(const PasteboardSnapshot::Data& list)
{
    return list.isComplete ? list.bytes : list.bytes.left(list.bytes.lastIndexOf('\n') + 1);
}

} // namespace

std::optional<PasteboardFileURLs::FileList> PasteboardFileURLs::fileList(const PasteboardSnapshot& snapshot)
{
    if (const PasteboardSnapshot::Data* uriList = snapshot.find(PasteboardType::uriList)) {
        if (QList<QUrl> urls = fromUriList(wholeLines(*uriList)); !urls.isEmpty()) {
            return FileList { std::move(urls), uriList->isComplete };
        }
    }
    if (!snapshot.offers(PasteboardType::gnomeCopiedFiles)) {
        return std::nullopt;
    }
    const PasteboardSnapshot::Data* gnome = snapshot.find(PasteboardType::gnomeCopiedFiles);
    if (!gnome) {
        return FileList { {}, false };
    }
    return FileList { fromGnomeCopiedFiles(wholeLines(*gnome)), gnome->isComplete };
}

void PasteboardFileURLs::fileListAsync(
    const PasteboardSnapshot& snapshot, QObject* context, std::function<void(const std::optional<FileList>&)> handler)
{
    // Some thousand names: parsed in a moment.
    constexpr qsizetype shortListBytes = 256 * 1024;
    const auto bytesOf = [&](const QString& type) {
        const PasteboardSnapshot::Data* list = snapshot.find(type);
        return list ? list->bytes.size() : 0;
    };
    if (bytesOf(PasteboardType::uriList) + bytesOf(PasteboardType::gnomeCopiedFiles) <= shortListBytes) {
        handler(fileList(snapshot));
        return;
    }
    BackgroundDelivery::run<std::optional<FileList>>(
        context, [snapshot] { return fileList(snapshot); },
        [handler = std::move(handler)](std::optional<FileList> list) { handler(list); });
}

QList<QUrl> PasteboardFileURLs::read(const Pasteboard& pasteboard)
{
    const auto list = fileList(pasteboard.snapshotAtHand(request()));
    return list ? list->urls : QList<QUrl>();
}

PasteboardContent PasteboardFileURLs::contentFor(const QList<QUrl>& fileURLs)
{
    QByteArray uriList;
    QByteArray gnome("copy");
    for (const QUrl& url : fileURLs) {
        // A name's bytes that are no UTF-8 stay escaped as themselves.
        const QByteArray encoded
            = url.isLocalFile() ? FileNameBytes::fileUrl(FileNameBytes::localPath(url)).toEncoded() : url.toEncoded();
        uriList += encoded + "\r\n";
        gnome += '\n' + encoded;
    }
    return { { PasteboardType::uriList, uriList }, { PasteboardType::gnomeCopiedFiles, gnome } };
}
