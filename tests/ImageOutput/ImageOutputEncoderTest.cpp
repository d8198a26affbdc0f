/*
 * Exercises the callback side of the encoder: when a completion runs, on which thread, in what
 * order, and what the clipboard variant delivers. Images without pixels are answered inside the
 * call itself, while real ones go through the shared queue and are answered later on the main
 * thread. Tests that expect an answer therefore wait for it, and the variables their callbacks
 * capture by reference must outlive that wait.
 */
#include "ImageOutput/ImageOutputEncoder.h"
#include "PngInspection.h"
#include "Platform/SerialQueue.h"
#include "TestImages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QThread>

#include <memory>

namespace {

// Gives a pointer into `result`, or null when it holds an error. The pointer is good only as long
// as that result lives.
template <typename T> const T* success(const ImageOutputEncoder::Result<T>& result)
{
    return std::get_if<T>(&result);
}

} // namespace

TEST(ImageOutputEncoder, NoBitmapFailsBeforeReturning)
{
    bool called = false;
    // The point size is valid here, so it is the null QImage alone that causes the error.
    ImageOutputEncoder::encodeAsync(PointImage(QImage(), QSizeF(10, 10)), ScreenshotImageQuality::original, nullptr,
        [&](ImageOutputEncoder::Result<EncodedImageOutput> result) {
            // Set before the checks, because a failing ASSERT_TRUE returns from this lambda only
            // and the test body goes on.
            called = true;
            const auto* error = std::get_if<ImageOutputEncodingError>(&result);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->description(), "Could not read image data");
        });
    EXPECT_TRUE(called);

    called = false;
    ImageOutputEncoder::encodeClipboardAsync(PointImage(), ScreenshotImageQuality::compressed, nullptr,
        [&](ImageOutputEncoder::Result<EncodedClipboardImageOutput> result) {
            called = true;
            EXPECT_TRUE(std::holds_alternative<ImageOutputEncodingError>(result));
        });
    EXPECT_TRUE(called);
}

TEST(ImageOutputEncoder, CompletionsArriveOnTheMainThreadInOrder)
{
    QObject context;
    std::vector<int> order;
    const QImage big = TestImages::screenLike(800, 600);
    const QImage small = TestImages::screenLike(10, 10);
    // Jobs 0 and 1 are compressed, 2 and 3 original, with a big image before a small one in each
    // pair. Run side by side, a small image could overtake the big one before it, which the order
    // check below would show.
    for (int i = 0; i < 4; ++i) {
        const QImage& image = i % 2 == 0 ? big : small;
        const auto quality = i < 2 ? ScreenshotImageQuality::compressed : ScreenshotImageQuality::original;
        ImageOutputEncoder::encodeAsync(PointImage::fromPixels(image), quality, &context,
            [&order, i](ImageOutputEncoder::Result<EncodedImageOutput> result) {
                EXPECT_EQ(QThread::currentThread(), qApp->thread());
                EXPECT_TRUE(success(result));
                order.push_back(i);
            });
    }
    // Nothing may be delivered from inside encodeAsync: the completions need this thread, which is
    // still busy in the test.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(ImageOutputEncoder::queue().label(), "vistel.image-output-encoder");
}

TEST(ImageOutputEncoder, CompletionIsDroppedWhenTheContextIsGone)
{
    auto context = std::make_unique<QObject>();
    bool called = false;
    ImageOutputEncoder::encodeAsync(PointImage::fromPixels(TestImages::screenLike(50, 50)),
        ScreenshotImageQuality::original, context.get(),
        [&](ImageOutputEncoder::Result<EncodedImageOutput>) { called = true; });
    // The context goes away after the job was handed over but before this thread could have run
    // its completion.
    context.reset();
    // Waiting for the queue first matters: otherwise `called` could be false merely because the
    // encoding had not finished.
    ImageOutputEncoder::queue().waitUntilIdle();
    // Runs whatever is pending on this thread, so a completion that was still deliverable would
    // set `called`.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(ImageOutputEncoder, ClipboardOutputByQuality)
{
    const QImage pixels = TestImages::screenLike(120, 90);
    const PointImage image(pixels, QSizeF(60, 45));

    QObject context;
    // Both stay empty until their completion arrives, which is what the wait below tests for.
    std::optional<ImageOutputEncoder::Result<EncodedClipboardImageOutput>> original, compressed;
    ImageOutputEncoder::encodeClipboardAsync(
        image, ScreenshotImageQuality::original, &context, [&](auto result) { original = std::move(result); });
    ImageOutputEncoder::encodeClipboardAsync(
        image, ScreenshotImageQuality::compressed, &context, [&](auto result) { compressed = std::move(result); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return original && compressed; }));

    const auto* lossless = success(*original);
    ASSERT_TRUE(lossless);
    EXPECT_EQ(lossless->primary.fileExtension, "png");
    EXPECT_EQ(lossless->primary.pixelSize, QSizeF(120, 90));
    EXPECT_EQ(PngInspection::decodeWithLibpng(lossless->primary.data).convertToFormat(QImage::Format_RGB32), pixels);
    ASSERT_TRUE(lossless->tiffData);
    // QBuffer takes a non-const pointer, but the reader opens it for reading only, so the result's
    // bytes are not changed.
    QBuffer tiffBuffer(const_cast<QByteArray*>(&*lossless->tiffData));
    QImageReader tiff(&tiffBuffer, "tiff");
    const QImage fromTiff = tiff.read();
    EXPECT_EQ(fromTiff.convertToFormat(QImage::Format_RGB32), pixels) << tiff.errorString().toStdString();
    // 120 pixels over 60 points is 144 DPI, or 5669 pixels per metre. The tolerance of one leaves
    // room for rounding in the TIFF's resolution fields.
    EXPECT_NEAR(fromTiff.dotsPerMeterX(), 5669, 1);

    const auto* small = success(*compressed);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->primary.fileExtension, "compressed.png");
    EXPECT_EQ(small->primary.contentType, "image/png");
    EXPECT_EQ(small->primary.pixelSize, QSizeF(120, 90));
    EXPECT_FALSE(small->tiffData);
    const auto parsed = PngInspection::chunks(small->primary.data);
    ASSERT_TRUE(parsed);
    // Colour type 3 is a palette image, so the compressed output holds at most 256 colours. The
    // lossless one has to match every pixel.
    EXPECT_EQ(PngInspection::header(*parsed)->colorType, 3);
}
