/*
 * Builds previews of file lists away from the main thread. load queues the work; a worker resolves
 * the files and takes the thumbnail from the cache or has it generated on a second queue, waiting
 * there for a limited time. The second queue lets the worker give up on a slow generator without
 * stopping it by force. Cancelling the request reaches the queued operation, the wait and the
 * generator, and the completion is posted to the main thread with one last check.
 */
#include "History/Store/HistoryFilePreviewLoader.h"

#include "History/Store/HistoryImagePreview.h"
#include "History/Store/HistoryOperationQueue.h"
#include "History/Store/LruCostCache.h"
#include "Platform/FileNameBytes.h"

#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSemaphore>

#include <sys/stat.h>

namespace {

// Judges by the content, not the name, and opens the file by its exact name bytes.
bool canReadImage(const QString& path)
{
    QFile file;
    return FileNameBytes::openForReading(file, path) && QImageReader(&file).canRead();
}

} // namespace

HistoryFilePreviewLoader::HistoryFilePreviewLoader(Generator generator, std::chrono::milliseconds timeLimit)
    : generator_(generator ? std::move(generator) : Generator(&HistoryFilePreviewLoader::systemThumbnail))
    , timeLimit_(timeLimit)
    , cache_(std::make_unique<LruCostCache<QImage>>(cacheCountLimit, cacheCostLimit))
    , context_(std::make_unique<QObject>())
    , delivery_(context_.get())
    , thumbnailService_(std::make_unique<HistoryOperationQueue>(QStringLiteral("vistel.historyThumbnails"), 2))
    , queue_(std::make_unique<HistoryOperationQueue>(QStringLiteral("vistel.historyFilePreviews"), 2))
{
}

HistoryFilePreviewLoader::~HistoryFilePreviewLoader()
{
    // The preview work uses thumbnailService_ and the cache, so its queue goes first.
    queue_.reset();
    thumbnailService_.reset();
}

HistoryFilePreviewLoader& HistoryFilePreviewLoader::shared()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static auto* loader = new HistoryFilePreviewLoader();
    return *loader;
}

QImage HistoryFilePreviewLoader::systemThumbnail(
    const QString& path, int pixelSize, const HistoryImagePreviewRequest& token)
{
    // The token may have been cancelled while the generation was still waiting in its queue.
    if (token.isCancelled()) {
        return {};
    }
    // A generation that timed out or was cancelled stops decoding at once.
    const HistoryImagePreview::CancelCheck cancelled = [&token] { return token.isCancelled(); };
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.name().startsWith(QLatin1String("image/")) && canReadImage(path)) {
        const QImage image = HistoryImagePreview::load(path, pixelSize, cancelled).image;
        if (!image.isNull()) {
            return image;
        }
    } else if (type.name().startsWith(QLatin1String("video/"))) {
        const QImage frame
            = HistoryImagePreview::loadVideoFrame(path, pixelSize, HistoryImagePreview::videoTimeLimit, cancelled)
                  .image;
        if (!frame.isNull()) {
            return frame;
        }
    }
    // Reached by other file types and by images and videos that gave no picture. An empty picture
    // may also come from a cancelled load, which should not end in an icon.
    if (token.isCancelled()) {
        return {};
    }
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) {
        icon = QIcon::fromTheme(type.genericIconName());
    }
    if (icon.isNull()) {
        return {};
    }
    return icon.pixmap(pixelSize, pixelSize).toImage();
}

// The date and size in the key make a changed file miss its old thumbnail, with no need to clear
// the cache. A file of 2048 bytes at 96 pixels gives "/a/b.png#1700000000.5#2048#96"; one that
// cannot be examined gets "0.0" and 0.
QString HistoryFilePreviewLoader::thumbnailKey(const QString& path, int pixelSize)
{
    struct stat st { };
    QString date = QStringLiteral("0.0");
    qint64 size = 0;
    if (::stat(FileNameBytes::encode(path).constData(), &st) == 0) {
        const double seconds = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
        date = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
        // A whole number of seconds is printed without a fraction; 1700000000 becomes
        // "1700000000.0", the same form as the default.
        if (!date.contains(QLatin1Char('.'))) {
            date += QStringLiteral(".0");
        }
        size = st.st_size;
    }
    return path + QLatin1Char('#') + date + QLatin1Char('#') + QString::number(size) + QLatin1Char('#')
        + QString::number(pixelSize);
}

std::shared_ptr<HistoryImagePreviewRequest> HistoryFilePreviewLoader::load(std::shared_ptr<HistoryFileReferences> files,
    int pixelSize, std::function<void(const HistoryFilePreview&)> completion)
{
    MainThread::check("HistoryFilePreviewLoader::load");
    auto request = std::make_shared<HistoryImagePreviewRequest>();
    auto operation = queue_->add([this, request, files, pixelSize, completion = std::move(completion)] {
        // Cancellation is checked again after each slow step, so that work nobody waits for ends
        // early.
        if (request->isCancelled()) {
            return;
        }
        HistoryFilePreview preview;
        preview.resolution = files->resolve();
        if (request->isCancelled()) {
            return;
        }
        if (preview.resolution.isComplete()) {
            preview.image = thumbnail(preview.resolution.urls.front().toLocalFile(), pixelSize, request);
        }
        if (request->isCancelled()) {
            return;
        }
        delivery_.post([request, completion, preview] {
            // The request can still be cancelled between the post and this moment on the main
            // thread.
            if (!request->isCancelled()) {
                completion(preview);
            }
        });
    });
    // The operation's work holds the request, so a strong pointer in the request's handler would
    // keep both alive in a cycle.
    std::weak_ptr<HistoryOperationQueue::Operation> weakOperation = operation;
    request->addCancellationHandler([weakOperation] {
        if (auto op = weakOperation.lock()) {
            op->cancel();
        }
    });
    return request;
}

QImage HistoryFilePreviewLoader::thumbnail(
    const QString& path, int pixelSize, const std::shared_ptr<HistoryImagePreviewRequest>& token)
{
    const QString key = thumbnailKey(path, pixelSize);
    if (auto cached = cache_->value(key)) {
        return *cached;
    }
    // Shared between this thread and the generation, which may outlive the wait.
    struct Result {
        QSemaphore ready;
        std::mutex lock;
        QImage value;
    };
    auto result = std::make_shared<Result>();
    auto generation = std::make_shared<HistoryImagePreviewRequest>();
    // Does two things: it tells the generator to stop and releases the semaphore, so the waiting
    // worker wakes at once instead of sitting out the time limit.
    token->addCancellationHandler([generation, result] {
        generation->cancel();
        result->ready.release();
    });
    // Checked after the handler is in place, so a cancellation before or during its registration
    // is noticed and no generation is queued.
    if (token->isCancelled()) {
        return {};
    }
    // Everything is captured by value or shared pointer, because the generation may finish after
    // this function has returned.
    thumbnailService_->add([generator = generator_, path, pixelSize, generation, result] {
        QImage image = generator(path, pixelSize, *generation);
        {
            std::lock_guard guard(result->lock);
            result->value = std::move(image);
        }
        result->ready.release();
    });
    // After a timeout nothing is cached, so a later request for the same file tries again.
    if (!result->ready.tryAcquire(1, int(timeLimit_.count()))) {
        generation->cancel();
        return {};
    }
    // The semaphore is also released by a cancellation, so waking up does not prove that an image
    // is there.
    if (token->isCancelled()) {
        return {};
    }
    QImage image;
    {
        std::lock_guard guard(result->lock);
        image = result->value;
    }
    if (image.isNull()) {
        return {};
    }
    // The cost is the size of the pixels in bytes. A 256 by 256 image with 4 bytes per pixel costs
    // 262144, so 96 of them fill the cost limit before the count limit of 100 is reached.
    cache_->insert(key, image, qint64(image.bytesPerLine()) * image.height());
    return image;
}

void HistoryFilePreviewLoader::waitUntilIdle()
{
    // Covers the preview work only: a generation that timed out may still be running, and
    // completions may still be on their way to the main thread.
    queue_->waitUntilIdle();
}
