#include "Clipboard/PasteboardFileURLs.h"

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

bool PasteboardFileURLs::hasFileList(const Pasteboard& pasteboard)
{
    const QStringList types = pasteboard.types();
    if (types.contains(PasteboardType::gnomeCopiedFiles)) {
        return true;
    }
    if (!types.contains(PasteboardType::uriList)) {
        return false;
    }
    const auto bytes = pasteboard.data(PasteboardType::uriList);
    return bytes && !fromUriList(*bytes).isEmpty();
}

QList<QUrl> PasteboardFileURLs::read(const Pasteboard& pasteboard)
{
    const QStringList types = pasteboard.types();
    if (types.contains(PasteboardType::uriList)) {
        if (const auto bytes = pasteboard.data(PasteboardType::uriList)) {
            const QList<QUrl> urls = fromUriList(*bytes);
            if (!urls.isEmpty()) {
                return urls;
            }
        }
    }
    if (types.contains(PasteboardType::gnomeCopiedFiles)) {
        if (const auto bytes = pasteboard.data(PasteboardType::gnomeCopiedFiles)) {
            return fromGnomeCopiedFiles(*bytes);
        }
    }
    return {};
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
