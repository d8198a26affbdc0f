/*
 * Turns history entries into clipboard content and reports the outcome through the environment's
 * toast. copy() picks the form by entry kind and finishes at once, except for file lists, which it
 * hands to the asynchronous copyFiles(). Entries are promoted in the store only after a successful
 * write. The environment's pasteboard is dereferenced without a check and must be set, while the
 * store and the toast callback may be absent.
 */
#include "History/Panel/HistoryPanelEntryActions.h"

#include "Clipboard/ClipboardManager.h"
#include "Clipboard/PasteboardFileURLs.h"
#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryManager.h"
#include "History/Store/HistoryTextContent.h"
#include "Platform/FileNameBytes.h"
#include "Platform/Pasteboard.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/PointImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPointer>

namespace HistoryPanelEntryActions {

namespace {

constexpr int imageAllocationLimitMB = 256;

void toast(const Environment& environment, const QString& key)
{
    if (environment.toast) {
        environment.toast(Localizer::string(key));
    }
}

void toastIfWanted(const Environment& environment, const QString& key)
{
    if (Defaults::showCopyToast()) {
        toast(environment, key);
    }
}

void promote(const Environment& environment, const HistoryEntry& entry)
{
    if (environment.store) {
        environment.store->promoteCopiedEntryIfNeeded(entry);
    }
}

// The text of a text entry; nothing when its file cannot be read (an empty
// text would otherwise replace what the user had copied).
std::optional<QString> readableText(const HistoryEntry& entry)
{
    if (!entry.kind.text) {
        return std::nullopt;
    }
    // An already loaded text is used without touching the disk, so it can still be copied after
    // its file has gone.
    if (const auto cached = entry.kind.text->loadedValue()) {
        return cached;
    }
    // The open is only a probe: value() returns a plain string and could not tell an unreadable
    // file from an empty one.
    QFile file;
    if (!FileNameBytes::openForReading(file, entry.fileURL.toLocalFile())) {
        return std::nullopt;
    }
    file.close();
    return entry.kind.text->value();
}

std::optional<PointImage> readImage(const QUrl& url)
{
    QFile file;
    FileNameBytes::openForReading(file, url.toLocalFile());
    QImageReader reader(&file);
    // QImageReader keeps this limit for the whole process, so it also applies to readers
    // elsewhere. An 8192 x 8192 image at 4 bytes per pixel needs exactly 256 MB.
    reader.setAllocationLimit(imageAllocationLimitMB);
    // Applies the orientation stored in the file's metadata; without it such photos would be
    // pasted rotated.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // A null image covers a file that did not open, undecodable data and an image over the
    // allocation limit.
    if (image.isNull()) {
        return std::nullopt;
    }
    return PointImage::fromPixels(std::move(image));
}

} // namespace

bool copy(const HistoryEntry& entry, const Environment& environment)
{
    Pasteboard& pasteboard = *environment.pasteboard;
    switch (entry.kind.type) {
    case HistoryEntryKind::Type::color:
        if (!ClipboardManager::copyColorToClipboard(entry.kind.hex, pasteboard)) {
            return false;
        }
        if (environment.toast) {
            // Shown whatever the copy-toast setting says.
            environment.toast(Localizer::string(QStringLiteral("colorCopied")).arg(entry.kind.hex.toUpper()));
        }
        promote(environment, entry);
        return true;
    case HistoryEntryKind::Type::text: {
        const std::optional<QString> text = readableText(entry);
        if (!text) {
            // Refused rather than copied empty; said whatever the copy-toast setting.
            toast(environment, QStringLiteral("historyPanelSourceUnavailable"));
            return false;
        }
        if (!ClipboardManager::copyTextSkippingHistory(*text, pasteboard)) {
            return false;
        }
        toastIfWanted(environment, QStringLiteral("copiedToClipboard"));
        promote(environment, entry);
        return true;
    }
    case HistoryEntryKind::Type::files:
        // The result is not known yet, so the completion is empty and the user learns the outcome
        // from the toasts in copyFiles(). Callers must not read the false below as a failure.
        copyFiles({ entry }, environment, nullptr, [](bool) {});
        return false;
    case HistoryEntryKind::Type::image: {
        const std::optional<PointImage> image = readImage(entry.fileURL);
        // A failure here is silent, unlike the text case: the caller gets only the false.
        if (!image || !ClipboardManager::copyToClipboard(*image, pasteboard)) {
            return false;
        }
        toastIfWanted(environment, QStringLiteral("copiedToClipboard"));
        promote(environment, entry);
        return true;
    }
    case HistoryEntryKind::Type::video:
        if (!ClipboardManager::copyHistoryFilesToClipboard({ entry.fileURL }, pasteboard)) {
            return false;
        }
        toastIfWanted(environment, QStringLiteral("copiedToClipboard"));
        promote(environment, entry);
        return true;
    }
    return false;
}

bool copyImages(const std::vector<HistoryEntry>& entries, const Environment& environment)
{
    QList<QUrl> urls;
    for (const HistoryEntry& entry : entries) {
        if (entry.kind.type == HistoryEntryKind::Type::image) {
            urls.append(entry.fileURL);
        }
    }
    if (urls.isEmpty()) {
        return false;
    }
    if (!environment.pasteboard->write(PasteboardFileURLs::contentFor(urls))) {
        return false;
    }
    toast(environment, QStringLiteral("copiedToClipboard"));
    // Tests the number of entries given, not of images found. Three entries with one image among
    // them write one URL but promote nothing; a single entry that got this far must be the image
    // itself.
    if (entries.size() == 1) {
        promote(environment, entries.front());
    }
    return true;
}

void copyFiles(const std::vector<HistoryEntry>& entries, const Environment& environment, QObject* context,
    std::function<void(bool)> completion)
{
    Pasteboard* pasteboard = environment.pasteboard;
    // Taken before resolving starts, so that the callback can notice a copy made in between: if
    // the count was 7 and is 8 on return, the late result is dropped without a toast.
    const qint64 changeCount = pasteboard->changeCount();
    // Without a context of the caller's, the copy still finishes: it belongs to the clipboard then.
    QObject* owner = context ? context : QCoreApplication::instance();
    // The lambda holds its own copies of the environment and entries, since the caller's may be
    // gone when it runs. The pasteboard and store are still raw pointers and must outlive the
    // transfer. The completion is called unconditionally, so it must not be an empty function.
    HistoryFileReferences::resolveTransfer(entries, owner,
        [environment, entries, pasteboard, changeCount, completion = std::move(completion)](
            std::optional<QList<QUrl>> urls) {
            if (pasteboard->changeCount() != changeCount) {
                completion(false); // something newer was copied meanwhile
                return;
            }
            if (!urls) {
                toast(environment, QStringLiteral("historyPanelSourceUnavailableHint"));
                completion(false);
                return;
            }
            const bool written = ClipboardManager::copyHistoryFilesToClipboard(*urls, *pasteboard);
            if (written) {
                toastIfWanted(environment, QStringLiteral("copiedToClipboard"));
                for (const HistoryEntry& entry : entries) {
                    promote(environment, entry);
                }
            }
            completion(written);
        });
}

QString markdownImage(const QUrl& url)
{
    // Full encoding leaves parentheses as they are, hence the replacements: a name such as
    // a(1).png becomes a%281%29.png.
    QString link = url.toString(QUrl::FullyEncoded);
    link.replace(QLatin1Char('('), QLatin1String("%28"));
    link.replace(QLatin1Char(')'), QLatin1String("%29"));
    link.replace(QLatin1Char(' '), QLatin1String("%20"));
    return QStringLiteral("![](") + link + QLatin1Char(')');
}

bool copyCloudURL(const QUrl& url, bool asMarkdown, const Environment& environment)
{
    const QString text = asMarkdown ? markdownImage(url) : url.toString(QUrl::FullyEncoded);
    if (!environment.pasteboard->write({ { PasteboardType::plainText, text.toUtf8() } })) {
        return false;
    }
    // Shown whatever the copy-toast setting says, as in copyImages().
    toast(environment, asMarkdown ? QStringLiteral("uploadCopiedMarkdown") : QStringLiteral("uploadCopied"));
    return true;
}

} // namespace HistoryPanelEntryActions
