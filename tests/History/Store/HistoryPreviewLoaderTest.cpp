/*
 * Checks how previews are decoded and how the two loaders schedule that work, cache it and give it
 * up. The first tests call HistoryImagePreview directly on small generated images and videos. The
 * loader tests pass in their own decode or thumbnail function, which counts its calls and blocks
 * until the test lets it go on, so that sharing and cancelling can be observed. That function runs
 * on worker threads, hence the atomic counters. Results arrive through the event loop, so a test
 * has to wait with waitUntil() or process events before it can tell that something was or was not
 * delivered.
 */
#include "HistoryTestFixture.h"

#include "History/Store/HistoryFilePreviewLoader.h"
#include "History/Store/HistoryImagePreviewLoader.h"
#include "support/video/TestVideo.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSemaphore>
#include <QThread>

#include <sys/stat.h>

namespace {

// The writer does not create folders, so the caller makes the directory first. Returning the path
// lets a call be nested inside load().
QString writeImage(const QString& path, const QImage& image, const char* format = "png")
{
    QImageWriter writer(path, format);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
}

// The bounds are wide because video compression and colour conversion shift pure red and blue a
// little. Together the two helpers only have to tell one half of the test picture from the other.
bool isReddish(QRgb c)
{
    return qRed(c) > 150 && qBlue(c) < 100;
}

bool isBluish(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 100;
}

} // namespace

TEST_F(HistoryTest, ImageThumbnailsAreScaledWithTheSourceSize)
{
    QDir().mkpath(historyDir);
    QImage big(800, 400, QImage::Format_RGB32);
    big.fill(Qt::green);
    // The longer side is brought to 100, a factor of 8, so 800 x 400 becomes 100 x 50. The
    // reported pixel size remains that of the source.
    const auto preview = HistoryImagePreview::load(writeImage(historyDir + "/a.png", big), 100);
    EXPECT_EQ(preview.image.size(), QSize(100, 50));
    EXPECT_EQ(preview.pixelWidth, 800);
    EXPECT_EQ(preview.pixelHeight, 400);

    // A file with an image extension but no image inside gives a null image and a size of 0, and
    // no error has to be caught.
    const auto notImage = HistoryImagePreview::load(writeFile(historyDir, "b.png", "text"), 100);
    EXPECT_TRUE(notImage.image.isNull());
    EXPECT_EQ(notImage.pixelWidth, 0);

    // An image claiming more pixels than the allocation limit is refused.
    QImage huge(20000, 20000, QImage::Format_Mono);
    // At one bit per pixel, 400 million pixels take about 50 MB here, and a single colour
    // compresses to a small file. The file size therefore gives no hint of how much memory
    // decoding would take.
    huge.fill(0);
    const auto refused = HistoryImagePreview::load(writeImage(historyDir + "/huge.png", huge), 100);
    EXPECT_TRUE(refused.image.isNull());
}

TEST_F(HistoryTest, JpegOrientationIsAppliedAndStoredSizeReported)
{
    QDir().mkpath(historyDir);
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(image));
    // An EXIF block saying "turn 90 degrees clockwise to show" (orientation 6).
    const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8) + QByteArray("\x00\x01", 2)
        + QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12) + QByteArray(4, '\0');
    // The lengths are passed explicitly because the data contains zero bytes, at which a plain
    // string constructor would stop.
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // The segment length counts its own two bytes. The payload is 6 + 26 = 32 bytes, so 34 is
    // written, high byte first.
    const int length = int(payload.size()) + 2;
    const QByteArray app1 = QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + payload;
    // A JPEG begins with a two-byte start marker, and the new segment has to follow directly after
    // it.
    jpeg.insert(2, app1);
    const QString path = writeFile(historyDir, "o.jpg", jpeg);

    // The picture is stored as 60 x 30 and shown as 30 x 60. Fitting that into 40 gives 20 x 40,
    // while the reported size stays as stored, 60 x 30.
    const auto preview = HistoryImagePreview::load(path, 40);
    EXPECT_EQ(preview.pixelWidth, 60);
    EXPECT_EQ(preview.pixelHeight, 30);
    EXPECT_EQ(preview.image.size(), QSize(20, 40)); // upright
}

// Runs the same 64 x 32 clip without and with a quarter turn. Unlike the JPEG case, the reported
// size here is the one displayed, so the turned clip reports 32 x 64.
TEST_F(HistoryTest, VideoFramesAreUprightWithTheDisplayedSize)
{
    QDir().mkpath(historyDir);
    const struct {
        int degrees;
        QSize shown;
    } cases[] = { { 0, QSize(64, 32) }, { 90, QSize(32, 64) } };
    for (const auto& c : cases) {
        const QString path = historyDir + QString("/v%1.mp4").arg(c.degrees);
        ASSERT_TRUE(writeTestVideo(path, 64, 32, c.degrees));
        const auto preview = HistoryImagePreview::loadVideoFrame(path, 200);
        ASSERT_FALSE(preview.image.isNull()) << c.degrees;
        EXPECT_EQ(QSize(preview.pixelWidth, preview.pixelHeight), c.shown);
        EXPECT_EQ(preview.image.size(), c.shown);
        const QImage& img = preview.image;
        if (c.degrees == 0) {
            // The samples lie near the two ends, well away from the middle at 32 where the colours
            // meet and blur.
            EXPECT_TRUE(isReddish(img.pixel(4, 16)));
            EXPECT_TRUE(isBluish(img.pixel(60, 16)));
        } else {
            // Turned clockwise: the left (red) half is now on top.
            EXPECT_TRUE(isReddish(img.pixel(16, 4)));
            EXPECT_TRUE(isBluish(img.pixel(16, 60)));
        }
    }
}

TEST_F(HistoryTest, VideoFramesHaveATimeLimitAndRefuseNonRegularFiles)
{
    QDir().mkpath(historyDir);
    const QString video = historyDir + "/v.mp4";
    ASSERT_TRUE(writeTestVideo(video, 64, 32, 0));
    // The video is valid, so only the time limit of zero can explain the missing image.
    EXPECT_TRUE(HistoryImagePreview::loadVideoFrame(video, 100, std::chrono::milliseconds(0)).image.isNull());

    // Opening a named pipe for reading normally blocks until somebody writes to it, and nobody
    // does here. The call must refuse it quickly, and the two-second bound turns a hang that ends
    // late into a failure.
    const QString fifo = historyDir + "/pipe.mp4";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(HistoryImagePreview::loadVideoFrame(fifo, 100).image.isNull());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(HistoryImagePreviewText, MetadataText)
{
    const QDateTime date(QDate(2024, 3, 1), QTime(9, 5));
    // With a known size the text starts with the dimensions. A width of 0 means the size is
    // unknown, and the word "Image" takes their place even though the height is given.
    EXPECT_TRUE(HistoryImagePreview::metadata(1920, 1080, date).startsWith("1920 x 1080  \u00B7  "));
    EXPECT_TRUE(HistoryImagePreview::metadata(0, 500, date).startsWith("Image  \u00B7  "));
    // Month, day, hour and minute: no year, no seconds.
    const QString dated = HistoryImagePreview::withDate("Text", QDateTime(QDate(2024, 3, 1), QTime(9, 5, 42)));
    EXPECT_TRUE(dated.startsWith("Text  \u00B7  "));
    // The 05 can only come from the minute, 42 only from the seconds and 24 only from the year.
    // The checks thus hold without fixing the order of the parts.
    EXPECT_TRUE(dated.contains("05")) << dated.toStdString();
    EXPECT_FALSE(dated.contains("42")) << dated.toStdString();
    EXPECT_FALSE(dated.contains("24")) << dated.toStdString();
}

// Follows several requests for one image through a shared decode, then a cached delivery, then a
// request cancelled while queued. The decode function waits on a semaphore, so the test decides
// when work may finish.
TEST(HistoryImagePreviewLoaderTest, SharesOneDecodeAndHonoursCancellation)
{
    std::atomic<int> decodes { 0 };
    QSemaphore gate;
    HistoryImagePreviewLoader loader(
        [&](const QString&, int size, const auto&) {
            // Holds the decode back until the test releases it, which gives the later requests
            // time to join the same one.
            gate.acquire();
            ++decodes;
            HistoryImagePreview preview;
            preview.pixelWidth = size;
            return preview;
        },
        {});
    // Occupy both workers so that the next loads stay queued.
    const QUrl a = QUrl::fromLocalFile("/x/a.png");
    std::vector<int> order;
    // The three requests use the same file and size, so they share one key. Each gets its own
    // handle and callback.
    auto first = loader.load(a, 10, HistoryImagePreviewLoadPriority::prefetch, [&](auto&) { order.push_back(1); });
    auto second = loader.load(a, 10, HistoryImagePreviewLoadPriority::visible, [&](auto&) { order.push_back(2); });
    const QString key = HistoryImagePreviewLoader::cacheKey("image", a, 10);
    EXPECT_EQ(loader.queuedPriority(key), 8); // raised by the visible request
    auto third = loader.load(a, 10, HistoryImagePreviewLoadPriority::prefetch, [&](auto&) { order.push_back(3); });
    EXPECT_EQ(loader.queuedPriority(key), 8); // never lowered
    // Withdraws only this waiter. The other two still want the image, so the shared decode must go
    // on.
    third->cancel();
    gate.release(10);
    loader.waitUntilIdle();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return order.size() == 2; }));
    // Callbacks run in the order of the requests, not by priority: the prefetch came first and is
    // served first.
    EXPECT_EQ(order, std::vector<int>({ 1, 2 }));
    EXPECT_EQ(decodes, 1);
    EXPECT_FALSE(loader.isInFlight(key));

    // Cached: delivered on a later turn; cancelling right away suppresses it.
    bool delivered = false;
    auto cached = loader.load(a, 10, HistoryImagePreviewLoadPriority::visible, [&](auto&) { delivered = true; });
    EXPECT_FALSE(delivered);
    cached->cancel();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);

    // Every waiter cancelled before the decode: nothing decoded, nothing delivered.
    QSemaphore hold;
    HistoryImagePreviewLoader blocked([&](const QString&, int, const auto&) {
        hold.acquire();
        ++decodes;
        return HistoryImagePreview();
    });
    // These two loads take up both workers, so the third one has to wait in the queue, where
    // cancelling it can still prevent its decode.
    auto b1 = blocked.load(QUrl::fromLocalFile("/x/1.png"), 10, HistoryImagePreviewLoadPriority::visible, [](auto&) {});
    auto b2 = blocked.load(QUrl::fromLocalFile("/x/2.png"), 10, HistoryImagePreviewLoadPriority::visible, [](auto&) {});
    bool lateDelivered = false;
    auto late = blocked.load(QUrl::fromLocalFile("/x/3.png"), 10, HistoryImagePreviewLoadPriority::prefetch,
        [&](auto&) { lateDelivered = true; });
    late->cancel();
    // Ten permits are more than enough for three decodes. If the cancelled load ran after all, it
    // would not block and the counter would show 4.
    hold.release(10);
    blocked.waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(lateDelivered);
    EXPECT_EQ(decodes, 3); // 1 + the two blocking loads, not the cancelled one
    EXPECT_FALSE(blocked.isInFlight(HistoryImagePreviewLoader::cacheKey("image", QUrl::fromLocalFile("/x/3.png"), 10)));
}

TEST_F(HistoryTest, FileListPreviewsResolveThumbnailAndCache)
{
    const QString a = writeFile(rootPath() + "/files", "a.txt", "a");
    const QString b = writeFile(rootPath() + "/files", "b.txt", "b");
    std::atomic<int> generated { 0 };
    // The size of the produced image shows that the requested pixel size reaches the generator,
    // and the counter shows when the cache was used.
    HistoryFilePreviewLoader loader([&](const QString&, int size, const HistoryImagePreviewRequest&) {
        ++generated;
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    });
    auto files = std::make_shared<HistoryFileReferences>(
        std::vector { HistoryFileReferences::Reference(QUrl::fromLocalFile(a)),
            HistoryFileReferences::Reference(QUrl::fromLocalFile(b)) });
    // Turns the asynchronous load into a plain call by waiting for the callback. The result is a
    // local variable captured by reference, so the wait has to come before the return.
    const auto run = [&](const std::shared_ptr<HistoryFileReferences>& list) {
        std::optional<HistoryFilePreview> result;
        loader.load(list, 32, [&](const HistoryFilePreview& preview) { result = preview; });
        EXPECT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }));
        return result.value_or(HistoryFilePreview {});
    };
    auto preview = run(files);
    EXPECT_TRUE(preview.resolution.isComplete());
    EXPECT_EQ(preview.image.size(), QSize(32, 32));
    run(files);
    EXPECT_EQ(generated, 1); // cached by path, date, size and pixel size
    // The content grows from 1 byte to 7, so the cache key changes through the size even if both
    // writes fall on the same time stamp.
    writeFile(rootPath() + "/files", "a.txt", "changed");
    run(files);
    EXPECT_EQ(generated, 2);

    QFile::remove(b);
    preview = run(files);
    EXPECT_FALSE(preview.resolution.isComplete());
    EXPECT_TRUE(preview.image.isNull());
    EXPECT_EQ(generated, 2); // no thumbnail asked for an incomplete list
}

TEST_F(HistoryTest, FileListThumbnailsGiveUpAfterTheTimeLimitOrOnCancel)
{
    const QString a = writeFile(rootPath() + "/files", "a.txt", "a");
    std::atomic<int> calls { 0 };
    HistoryFilePreviewLoader loader(
        [&](const QString&, int, const HistoryImagePreviewRequest& token) {
            ++calls;
            // Works for up to 100 x 10 ms, about one second and far over the limit of 100 ms, but
            // stops early once it sees the cancellation.
            for (int i = 0; i < 100 && !token.isCancelled(); ++i) {
                QThread::msleep(10);
            }
            return QImage();
        },
        std::chrono::milliseconds(100));
    auto files = std::make_shared<HistoryFileReferences>(
        std::vector { HistoryFileReferences::Reference(QUrl::fromLocalFile(a)) });
    std::optional<HistoryFilePreview> result;
    loader.load(files, 16, [&](const HistoryFilePreview& preview) { result = preview; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }, 30000));
    // Running out of time costs only the thumbnail. The files were found, so the result still
    // arrives with a complete resolution and the list can be shown.
    EXPECT_TRUE(result && result->image.isNull() && result->resolution.isComplete());

    bool delivered = false;
    auto request = loader.load(files, 16, [&](const HistoryFilePreview&) { delivered = true; });
    // Reaching a second call shows that the timed-out result was not cached. Waiting for it also
    // makes sure that the cancellation meets a running generator and not a queued one.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return calls == 2; }));
    request->cancel();
    loader.waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

// Checks that cancelling the last request reaches a decode that is already running. Otherwise two
// large files nobody looks at any more would hold both workers and keep other previews waiting.
TEST(HistoryImagePreviewLoaderTest, ADecodeNobodyWaitsForStopsAndFreesItsWorker)
{
    std::atomic<int> running { 0 };
    std::atomic<int> stopped { 0 };
    HistoryImagePreviewLoader loader([&](const QString& path, int, const HistoryImagePreview::CancelCheck& cancelled) {
        HistoryImagePreview preview;
        if (path.endsWith("slow.png")) {
            ++running;
            // A decode of a huge file: it goes on until nobody wants it.
            TestSupport::waitUntil([&] { return cancelled(); }, 30000);
            // Counts only a stop caused by cancellation. Leaving the wait through its 30-second
            // bound adds nothing, and the check for 2 would fail.
            stopped += cancelled() ? 1 : 0;
            return preview;
        }
        preview.pixelWidth = 7;
        return preview;
    });
    // Both workers busy with slow decodes, each wanted by one request.
    auto slow1 = loader.load(QUrl::fromLocalFile("/x/1/slow.png"), 10, HistoryImagePreviewLoadPriority::visible,
        [](auto&) { ADD_FAILURE() << "a cancelled load completed"; });
    auto slow2 = loader.load(QUrl::fromLocalFile("/x/2/slow.png"), 10, HistoryImagePreviewLoadPriority::visible,
        [](auto&) { ADD_FAILURE() << "a cancelled load completed"; });
    // Both slow decodes must be running before the quick one is queued, or it could find a free
    // worker and prove nothing.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return running == 2; }));
    std::optional<int> quick;
    auto next = loader.load(QUrl::fromLocalFile("/x/quick.png"), 10, HistoryImagePreviewLoadPriority::visible,
        [&](const HistoryImagePreview& preview) { quick = preview.pixelWidth; });

    slow1->cancel();
    slow2->cancel();
    // The quick load can only finish once a slow decode has given up its worker. The value 7 comes
    // from the decode function above and shows that this was the load delivered.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return quick.has_value(); }, 30000));
    EXPECT_EQ(quick, 7);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return stopped == 2; }, 30000));
    loader.waitUntilIdle();
    const QString key = HistoryImagePreviewLoader::cacheKey("image", QUrl::fromLocalFile("/x/1/slow.png"), 10);
    EXPECT_FALSE(loader.isInFlight(key));
    EXPECT_FALSE(loader.cachedPreview(key)); // an abandoned decode is no failed file
}

TEST_F(HistoryTest, CancelledDecodesGiveNoImage)
{
    QDir().mkpath(historyDir);
    const QString image = writeImage(historyDir + "/big.png", QImage(2000, 1500, QImage::Format_RGB32));
    const QString video = historyDir + "/v.mp4";
    ASSERT_TRUE(writeTestVideo(video, 64, 32, 0));
    // The same files are decoded with both answers, so a missing image can only be due to the
    // cancel check and not to a bad file.
    const auto no = [] { return false; };
    const auto yes = [] { return true; };
    EXPECT_FALSE(HistoryImagePreview::load(image, 100, no).image.isNull());
    EXPECT_TRUE(HistoryImagePreview::load(image, 100, yes).image.isNull());
    EXPECT_FALSE(HistoryImagePreview::loadVideoFrame(video, 100, std::chrono::seconds(5), no).image.isNull());
    EXPECT_TRUE(HistoryImagePreview::loadVideoFrame(video, 100, std::chrono::seconds(5), yes).image.isNull());

    // A file-list thumbnail that times out stops its decode instead of running on.
    std::atomic<bool> generatorSawCancel { false };
    HistoryFilePreviewLoader files(
        [&](const QString& path, int size, const HistoryImagePreviewRequest& token) {
            // Waits for the time limit of 50 ms to cancel the token and only then starts the real
            // thumbnail, which therefore has to respect a token cancelled beforehand.
            TestSupport::waitUntil([&] { return token.isCancelled(); }, 30000);
            generatorSawCancel = token.isCancelled();
            return HistoryFilePreviewLoader::systemThumbnail(path, size, token);
        },
        std::chrono::milliseconds(50));
    std::optional<HistoryFilePreview> result;
    files.load(std::make_shared<HistoryFileReferences>(
                   std::vector { HistoryFileReferences::Reference(QUrl::fromLocalFile(image)) }),
        64, [&](const HistoryFilePreview& preview) { result = preview; });
    // Both conditions are needed: the empty result may be delivered at the time limit before the
    // generator, on its own thread, has noticed the cancellation.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return result.has_value() && generatorSawCancel; }, 30000));
    EXPECT_TRUE(result && result->image.isNull());
}
