#pragma once

#include "History/Store/HistoryEntry.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class ExtendedAttributes;
class HistorySettings;

// Reads the history folder and the recording folders: the entries they hold,
// their count, and the files a clear may remove. Settings are read on every
// call; nothing is cached here.
class HistoryFolderScan {
public:
    HistoryFolderScan(QString directoryPath, const HistorySettings& settings, ExtendedAttributes& attributes);

    // The recording save folder and the default "record" folder, standardised, once each.
    std::vector<QString> recordingDirectories() const;

    // Every listable entry, newest first; a file listed through two paths
    // (a recording and its hard link) once, by its first path.
    std::vector<HistoryEntry> entries() const;
    // The entries of the history folder alone.
    std::vector<HistoryEntry> storedEntries() const;
    // The number of listable files, without reading their contents.
    int entryCount() const;

    // The files of the history folder with a history extension.
    std::vector<QString> storedFilePaths() const;
    // Those and the recordings of the recording folders, standardised, once each.
    std::vector<QString> removableFilePaths() const;

private:
    // Entries with the identity of their file (device and inode, else the path).
    using IdentifiedEntries = std::vector<std::pair<HistoryEntry, QString>>;
    IdentifiedEntries scan(const QString& folder, const QSet<QString>& allowed, const QSet<QString>& supported) const;
    IdentifiedEntries recordingEntries() const;
    IdentifiedEntries storedIdentifiedEntries() const;
    QSet<QString> storedAllowedExtensions() const;
    QSet<QString> recordingAllowedExtensions() const;
    std::vector<QString> recordingFilePaths(const QString& folder) const;
    std::optional<QUrl> readCloudURL(const QString& path) const;

    QString directoryPath_;
    const HistorySettings& settings_;
    ExtendedAttributes& attributes_;
};
