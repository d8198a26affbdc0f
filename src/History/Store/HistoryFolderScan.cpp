/*
 * Turns the files of the history folder and the recording folders into entries, a count or path
 * lists, listing the folders anew on each call. scan does the common work: it filters a listing by
 * extension, setting and favourite mark, builds an entry according to the extension and pairs it
 * with an identity. entries joins recordings and stored files, keeps one entry per identity and
 * sorts the newest first. entryCount applies similar filters without building entries, while the
 * path lists ignore the cache settings and favourite marks.
 */
#include "History/Store/HistoryFolderScan.h"

#include "History/Store/HistoryExtensions.h"
#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryFileSystem.h"
#include "History/Store/HistoryManager.h"
#include "History/Store/HistorySettings.h"
#include "History/Store/HistoryTextContent.h"
#include "Platform/ExtendedAttributes.h"

#include <QStringDecoder>

#include <algorithm>
#include <set>

HistoryFolderScan::HistoryFolderScan(
    QString directoryPath, const HistorySettings& settings, ExtendedAttributes& attributes)
    : directoryPath_(std::move(directoryPath))
    , settings_(settings)
    , attributes_(attributes)
{
}

std::vector<QString> HistoryFolderScan::recordingDirectories() const
{
    std::vector<QString> result;
    for (const QString& folder : { settings_.recordingSaveDirectory(), settings_.defaultRecordingDirectory() }) {
        if (folder.isEmpty()) {
            continue;
        }
        const QString standardized = HistoryFileSystem::standardizedPath(folder);
        // Folders are compared in standardised form, so "/a/b/" and "/a/b" are scanned once. The
        // save directory stays ahead of the default one.
        if (std::find(result.begin(), result.end(), standardized) == result.end()) {
            result.push_back(standardized);
        }
    }
    return result;
}

// These extensions are shown without a favourite mark. With both settings off the set is empty,
// and scan then lets only favourites through.
QSet<QString> HistoryFolderScan::storedAllowedExtensions() const
{
    QSet<QString> allowed;
    if (settings_.historyCacheEnabled()) {
        allowed += HistoryExtensions::media();
    }
    if (settings_.clipboardTextCacheEnabled()) {
        allowed += HistoryExtensions::text();
    }
    return allowed;
}

QSet<QString> HistoryFolderScan::recordingAllowedExtensions() const
{
    return settings_.historyCacheEnabled() ? HistoryExtensions::recording() : QSet<QString>();
}

std::optional<QUrl> HistoryFolderScan::readCloudURL(const QString& path) const
{
    const auto bytes = attributes_.value(path, HistoryManager::cloudURLAttribute);
    if (!bytes || bytes->isEmpty()) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode converts lazily, so the text must be stored in a QString before hasError can tell
    // anything.
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) {
        return std::nullopt;
    }
    return url;
}

HistoryFolderScan::IdentifiedEntries HistoryFolderScan::scan(
    const QString& folder, const QSet<QString>& allowed, const QSet<QString>& supported) const
{
    IdentifiedEntries result;
    for (const auto& file : HistoryFileSystem::listFolder(folder)) {
        const QString extension = HistoryExtensions::of(file.name);
        if (!supported.contains(extension)) {
            continue;
        }
        const QUrl url = QUrl::fromLocalFile(file.path);
        // The extension set is asked first, so the favourite mark is looked up only for files that
        // the settings would hide.
        if (!allowed.contains(extension) && !HistoryManager::isFavorite(url, attributes_)) {
            continue;
        }
        // Only a file known not to be regular is dropped here. One that could not be examined goes
        // on to the checks of its kind, dated in the distant past so that it sorts last.
        if (file.attributesKnown && !file.isRegular) {
            continue;
        }
        HistoryEntry entry;
        entry.fileURL = url;
        entry.createdAt = file.attributesKnown ? file.modificationDate : historyDistantPast();
        if (extension == QLatin1String("png") || extension == QLatin1String("gif")) {
            entry.kind = HistoryEntryKind::image();
            entry.cloudURL = readCloudURL(file.path);
        } else if (extension == QLatin1String("mp4")) {
            entry.kind = HistoryEntryKind::video();
        } else if (extension == QLatin1String("color")) {
            const auto bytes = HistoryFileSystem::readFile(file.path);
            if (!bytes) {
                continue;
            }
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString hex = QString(decoder.decode(*bytes)).trimmed();
            if (decoder.hasError() || hex.isEmpty()) {
                continue;
            }
            entry.kind = HistoryEntryKind::color(hex);
        } else if (extension == QLatin1String("txt")) {
            // The listed size rules out an empty text without reading the file. With unknown
            // attributes the size is just the default 0, so such a file is left out too.
            if (!file.attributesKnown || file.size < 1) {
                continue;
            }
            entry.kind = HistoryEntryKind::textContent(std::make_shared<HistoryTextContent>(url, attributes_));
        } else if (extension == QLatin1String("fileref")) {
            const auto bytes = HistoryFileSystem::readFile(file.path);
            auto references = bytes ? HistoryFileReferences::decode(*bytes) : std::nullopt;
            // A malformed document is rejected as a whole, and an empty list has nothing to show;
            // both leave out this one file and the scan goes on.
            if (!references || references->empty()) {
                continue;
            }
            entry.kind = HistoryEntryKind::fileList(std::make_shared<HistoryFileReferences>(std::move(*references)));
        } else {
            continue;
        }
        // The text must match the form fileIdentity returns, or the same file could appear under
        // two identities. Using the listed numbers saves a second lstat.
        QString identity = file.attributesKnown ? QStringLiteral("file:%1:%2").arg(file.device).arg(file.inode)
                                                : HistoryFileSystem::fileIdentity(file.path);
        result.emplace_back(std::move(entry), std::move(identity));
    }
    return result;
}

HistoryFolderScan::IdentifiedEntries HistoryFolderScan::recordingEntries() const
{
    const QSet<QString> allowed = recordingAllowedExtensions();
    IdentifiedEntries result;
    for (const QString& folder : recordingDirectories()) {
        // With the history cache off, allowed is empty, yet the supported set still admits
        // recordings marked as favourites.
        auto found = scan(folder, allowed, HistoryExtensions::recording());
        std::move(found.begin(), found.end(), std::back_inserter(result));
    }
    return result;
}

HistoryFolderScan::IdentifiedEntries HistoryFolderScan::storedIdentifiedEntries() const
{
    return scan(directoryPath_, storedAllowedExtensions(), HistoryExtensions::history());
}

std::vector<HistoryEntry> HistoryFolderScan::storedEntries() const
{
    std::vector<HistoryEntry> result;
    for (auto& [entry, identity] : storedIdentifiedEntries()) {
        result.push_back(std::move(entry));
    }
    return result;
}

std::vector<HistoryEntry> HistoryFolderScan::entries() const
{
    // Recordings have to come first, because the loop below keeps the first entry of an identity.
    // If "/rec/a.mp4" and its stored hard link "/hist/b.mp4" are both "file:5:42", the entry with
    // the recording's path remains.
    IdentifiedEntries joined = recordingEntries();
    {
        auto stored = storedIdentifiedEntries();
        std::move(stored.begin(), stored.end(), std::back_inserter(joined));
    }
    // The first entry of a file wins: a recording hides its hard link.
    std::vector<HistoryEntry> unique;
    unique.reserve(joined.size());
    QSet<QString> seen;
    seen.reserve(qsizetype(joined.size()));
    for (auto& [entry, identity] : joined) {
        if (!seen.contains(identity)) {
            seen.insert(identity);
            unique.push_back(std::move(entry));
        }
    }
    // Stable sorting keeps files with the same date in the joined order, recordings before stored
    // ones.
    std::stable_sort(unique.begin(), unique.end(),
        [](const HistoryEntry& a, const HistoryEntry& b) { return a.createdAt > b.createdAt; });
    return unique;
}

int HistoryFolderScan::entryCount() const
{
    // Pairs of device and inode make a recording and its hard link count once. Contents are not
    // read, so a non-empty ".color" file counts whatever it holds.
    std::set<std::pair<quint64, quint64>> identities;
    const auto countFolder = [&](const QString& folder, const QSet<QString>& allowed, const QSet<QString>& supported) {
        for (const auto& file : HistoryFileSystem::listFolder(folder)) {
            const QString extension = HistoryExtensions::of(file.name);
            if (!supported.contains(extension) || !file.attributesKnown || !file.isRegular || file.size < 1) {
                continue;
            }
            if (!allowed.contains(extension)
                && !HistoryManager::isFavorite(QUrl::fromLocalFile(file.path), attributes_)) {
                continue;
            }
            identities.insert({ file.device, file.inode });
        }
    };
    const QSet<QString> recordingAllowed = recordingAllowedExtensions();
    for (const QString& folder : recordingDirectories()) {
        countFolder(folder, recordingAllowed, HistoryExtensions::recording());
    }
    countFolder(directoryPath_, storedAllowedExtensions(), HistoryExtensions::history());
    return int(identities.size());
}

// Goes by the extension alone, so files hidden by the current settings are included as well.
std::vector<QString> HistoryFolderScan::storedFilePaths() const
{
    std::vector<QString> result;
    for (const auto& file : HistoryFileSystem::listFolder(directoryPath_)) {
        if (HistoryExtensions::history().contains(HistoryExtensions::of(file.name))) {
            result.push_back(file.path);
        }
    }
    return result;
}

std::vector<QString> HistoryFolderScan::recordingFilePaths(const QString& folder) const
{
    std::vector<QString> result;
    for (const auto& file : HistoryFileSystem::listFolder(folder)) {
        if (HistoryExtensions::recording().contains(HistoryExtensions::of(file.name))
            && !(file.attributesKnown && !file.isRegular)) {
            result.push_back(file.path);
        }
    }
    return result;
}

std::vector<QString> HistoryFolderScan::removableFilePaths() const
{
    std::vector<QString> candidates = storedFilePaths();
    for (const QString& folder : recordingDirectories()) {
        auto media = recordingFilePaths(folder);
        std::move(media.begin(), media.end(), std::back_inserter(candidates));
    }
    std::vector<QString> result;
    QSet<QString> seen;
    for (const QString& path : candidates) {
        const QString standardized = HistoryFileSystem::standardizedPath(path);
        // Duplicates are judged by path, not by identity: a recording and its hard link are two
        // names, and removing one leaves the other, so both must be listed. A path repeats when
        // the history folder is also a recording folder, and is then listed once.
        if (!seen.contains(standardized)) {
            seen.insert(standardized);
            result.push_back(standardized);
        }
    }
    return result;
}
