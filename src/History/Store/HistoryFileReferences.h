#pragma once

#include "History/Store/HistoryEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class HistoryOperationQueue;
class QObject;

// The copied files of a file-list entry. A bookmark on this system is the
// file's canonical absolute path with its device and inode, so that a file
// renamed inside its folder is found again when it is resolved.
class HistoryFileReferences {
public:
    struct Reference {
        QString path;
        std::optional<QByteArray> bookmark;
        QString name;
        std::optional<QString> typeIdentifier; // the MIME type name
        bool isDirectory = false;

        Reference() = default;
        // Reads the file's type and makes its bookmark (file-system work).
        explicit Reference(const QUrl& url);

        // The reachable file, or nothing. Blocking; never on the main thread.
        std::optional<QUrl> resolve() const;

        bool operator==(const Reference&) const = default;
    };

    struct Resolution {
        QList<QUrl> urls;
        int totalCount = 0;
        bool isComplete() const { return !urls.isEmpty() && urls.size() == totalCount; }
    };

    explicit HistoryFileReferences(std::vector<Reference> references);

    const std::vector<Reference>& references() const { return references_; }
    std::optional<Resolution> resolution() const;
    // Resolves every reference and stores the result. Blocking.
    Resolution resolve();

    QString displayName() const;
    QString typeLabel() const;
    QString searchText() const;

    // The ".fileref" document: a compact JSON array, keys in fixed order.
    static QByteArray encode(const std::vector<Reference>& references);
    // Nothing when the document is malformed (as a whole).
    static std::optional<std::vector<Reference>> decode(const QByteArray& json);

    // The files to copy or drag for a selection, or nothing when a file list
    // is incomplete or nothing is left. The completion runs on the main
    // thread, exactly once (unless the context is destroyed first).
    static void resolveTransfer(const std::vector<HistoryEntry>& entries, QObject* context,
        std::function<void(std::optional<QList<QUrl>>)> completion);

    static HistoryOperationQueue& transferQueue();
    static HistoryOperationQueue& captureQueue();

private:
    std::vector<Reference> references_;
    mutable std::mutex lock_;
    std::optional<Resolution> resolution_;
};
