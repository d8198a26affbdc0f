#pragma once

#include "History/Store/HistoryImagePreview.h"
#include "History/Store/HistoryImagePreviewRequest.h"
#include "Platform/MainThread.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class HistoryOperationQueue;
template <typename Value> class LruCostCache;

enum class HistoryImagePreviewLoadPriority { prefetch = 0, visible = 1 };

// Thumbnails of image and video entries, decoded off the main thread, two at
// a time, one decode per key however many requests ask for it.
class HistoryImagePreviewLoader {
public:
    // Decodes a preview; gives up (no image) once `cancelled` answers true.
    using Producer = std::function<HistoryImagePreview(
        const QString& path, int pixelSize, const HistoryImagePreview::CancelCheck& cancelled)>;
    using Completion = std::function<void(const HistoryImagePreview&)>;

    static constexpr int cacheCountLimit = 180;
    static constexpr qint64 cacheCostLimit = 50331648;

    // The producers default to the real image and video decoders.
    explicit HistoryImagePreviewLoader(Producer imageProducer = {}, Producer videoProducer = {});
    ~HistoryImagePreviewLoader();

    static HistoryImagePreviewLoader& shared();

    // Called on the main thread; the completion runs there, at most once,
    // never after the request was cancelled.
    std::shared_ptr<HistoryImagePreviewRequest> load(
        const QUrl& url, int pixelSize, HistoryImagePreviewLoadPriority priority, Completion completion);
    std::shared_ptr<HistoryImagePreviewRequest> loadVideoFrame(
        const QUrl& url, int pixelSize, HistoryImagePreviewLoadPriority priority, Completion completion);

    static QString cacheKey(const QString& prefix, const QUrl& url, int pixelSize);
    std::optional<HistoryImagePreview> cachedPreview(const QString& key) const;

    // Tests: whether a key is loading, and waiting for the queue to drain.
    bool isInFlight(const QString& key) const;
    void waitUntilIdle();
    // Tests: the queue priority of a key's load.
    std::optional<int> queuedPriority(const QString& key) const;

private:
    struct InFlightLoad;

    std::shared_ptr<HistoryImagePreviewRequest> start(const QString& prefix, const QUrl& url, int pixelSize,
        HistoryImagePreviewLoadPriority priority, Completion completion, const Producer& producer);
    void enqueue(const std::shared_ptr<InFlightLoad>& load, const QString& key, const QString& path, int pixelSize,
        const Producer& producer);
    void decode(const QString& key, const QString& path, int pixelSize, const Producer& producer);
    bool anyWaiterLeft(const QString& key) const;
    bool anyWaiterLeftLocked(const QString& key) const;

    Producer imageProducer_;
    Producer videoProducer_;
    std::unique_ptr<LruCostCache<HistoryImagePreview>> cache_;
    mutable std::mutex inFlightLock_;
    QHash<QString, std::shared_ptr<InFlightLoad>> inFlight_;
    std::shared_ptr<bool> alive_;
    // Completions are dropped once the loader is gone.
    std::unique_ptr<QObject> context_;
    MainThread::Delivery delivery_;
    std::unique_ptr<HistoryOperationQueue> queue_;
};
