#pragma once

#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryImagePreviewRequest.h"
#include "Platform/MainThread.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class HistoryOperationQueue;
template <typename Value> class LruCostCache;

// What a file-list tile shows: whether the files are still there and a
// thumbnail of the first one.
struct HistoryFilePreview {
    HistoryFileReferences::Resolution resolution;
    QImage image; // null when the list is incomplete or no thumbnail came
};

// Resolves a file list and thumbnails its first file, two requests at a time,
// waiting at most three seconds for a thumbnail.
class HistoryFilePreviewLoader {
public:
    // Makes a thumbnail (or the type's icon) of a file; may take long. It
    // should give up when the request is cancelled.
    using Generator
        = std::function<QImage(const QString& path, int pixelSize, const HistoryImagePreviewRequest& token)>;

    static constexpr int cacheCountLimit = 100;
    static constexpr qint64 cacheCostLimit = 25165824;
    static constexpr std::chrono::milliseconds thumbnailTimeLimit { 3000 };

    explicit HistoryFilePreviewLoader(
        Generator generator = {}, std::chrono::milliseconds timeLimit = thumbnailTimeLimit);
    ~HistoryFilePreviewLoader();

    static HistoryFilePreviewLoader& shared();
    // The default generator: an image or video thumbnail, else the MIME icon.
    static QImage systemThumbnail(const QString& path, int pixelSize, const HistoryImagePreviewRequest& token);
    // "path#mtime#size#pixelSize" of a file as it is now.
    static QString thumbnailKey(const QString& path, int pixelSize);

    // Called on the main thread; the completion runs there unless cancelled.
    std::shared_ptr<HistoryImagePreviewRequest> load(std::shared_ptr<HistoryFileReferences> files, int pixelSize,
        std::function<void(const HistoryFilePreview&)> completion);

    void waitUntilIdle();

private:
    QImage thumbnail(const QString& path, int pixelSize, const std::shared_ptr<HistoryImagePreviewRequest>& token);

    Generator generator_;
    std::chrono::milliseconds timeLimit_;
    std::unique_ptr<LruCostCache<QImage>> cache_;
    // Completions are dropped once the loader is gone.
    std::unique_ptr<QObject> context_;
    MainThread::Delivery delivery_;
    std::unique_ptr<HistoryOperationQueue> thumbnailService_;
    std::unique_ptr<HistoryOperationQueue> queue_;
};
