/*
 * Encodes a bitmap as PNG, plus TIFF for a clipboard copy at original quality, on one shared queue
 * and hands the outcome to a completion. Both async entry points capture the source by value, call
 * encode on the queue and post the Result through a Delivery made from the caller's context.
 * Encode picks between encodeImage, which writes the bitmap as it is, and compressedPNGData, which
 * looks for a smaller file. The synchronous functions report failure by throwing; the queued jobs
 * turn those exceptions into error Results.
 */
#include "ImageOutput/ImageOutputEncoder.h"

#include "ImageOutput/CompressedPng.h"
#include "ImageOutput/ImageHelpers.h"
#include "ImageOutput/PngWriter.h"
#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"

#include <QObject>

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

// Built on first use; the language runs a local static's initialiser once even when several
// threads arrive together.
SerialQueue& ImageOutputEncoder::queue()
{
    // Never released: queued encodes may still be running when the process ends.
    static SerialQueue* const instance = new SerialQueue(QString::fromLatin1(queueLabel));
    return *instance;
}

void ImageOutputEncoder::encodeAsync(
    const PointImage& image, ScreenshotImageQuality quality, QObject* context, Completion completion)
{
    const std::optional<ImageOutputSource> source = ImageOutputSource::fromImage(image);
    if (!source) {
        // Runs the completion inside this call, before anything is queued, so a caller must be
        // ready for it before encodeAsync returns.
        completion(ImageOutputEncodingError::missingImage());
        return;
    }
    encodeAsync(*source, quality, context, std::move(completion));
}

void ImageOutputEncoder::encodeAsync(
    const ImageOutputSource& source, ScreenshotImageQuality quality, QObject* context, Completion completion)
{
    // Made before queuing and copied into the job, so the job holds the delivery and not the
    // context pointer itself.
    const MainThread::Delivery delivery(context);
    queue().async([source, quality, delivery, completion = std::move(completion)]() mutable {
        Result<EncodedImageOutput> result = ImageOutputEncodingError::encodingFailed();
        try {
            result = encode(source, quality);
        } catch (const ImageOutputEncodingError& error) {
            result = error;
        } catch (const std::bad_alloc&) {
            result = ImageOutputEncodingError::encoderUnavailable();
        }
        delivery.post([completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
    });
}

void ImageOutputEncoder::encodeClipboardAsync(
    const PointImage& image, ScreenshotImageQuality quality, QObject* context, ClipboardCompletion completion)
{
    const std::optional<ImageOutputSource> found = ImageOutputSource::fromImage(image);
    if (!found) {
        completion(ImageOutputEncodingError::missingImage());
        return;
    }
    const MainThread::Delivery delivery(context);
    queue().async([source = *found, quality, delivery, completion = std::move(completion)]() mutable {
        Result<EncodedClipboardImageOutput> result = ImageOutputEncodingError::encodingFailed();
        try {
            EncodedClipboardImageOutput output;
            output.primary = encode(source, quality);
            if (quality == ScreenshotImageQuality::original) {
                // A separate try, so a failed TIFF leaves tiffData empty. Without it the outer
                // handlers would replace the finished PNG with an error.
                try {
                    output.tiffData = encodeImage(source.cgImage, TypeIdentifier::tiff, source.pointSize);
                } catch (const ImageOutputEncodingError&) {
                    // The clipboard still gets the PNG.
                } catch (const std::bad_alloc&) {
                }
            }
            result = std::move(output);
        } catch (const ImageOutputEncodingError& error) {
            result = error;
        } catch (const std::bad_alloc&) {
            result = ImageOutputEncodingError::encoderUnavailable();
        }
        delivery.post([completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
    });
}

EncodedImageOutput ImageOutputEncoder::encode(const ImageOutputSource& source, ScreenshotImageQuality quality)
{
    EncodedImageOutput output;
    try {
        if (quality == ScreenshotImageQuality::compressed) {
            output.data = compressedPNGData(source);
            output.fileExtension = QStringLiteral("compressed.png");
        } else {
            output.data = encodeImage(source.cgImage, TypeIdentifier::png, source.pointSize);
            output.fileExtension = QStringLiteral("png");
        }
    } catch (const std::bad_alloc&) {
        // Memory or a helper thread that could not be had: no encoder for this image.
        throw ImageOutputEncodingError::encoderUnavailable();
    } catch (const std::system_error&) {
        throw ImageOutputEncodingError::encoderUnavailable();
    }
    output.contentType = QStringLiteral("image/png");
    output.pasteboardType = QStringLiteral("image/png");
    // Pixels of the source bitmap, not points, at either quality.
    output.pixelSize = QSizeF(source.cgImage.width(), source.cgImage.height());
    return output;
}

QByteArray ImageOutputEncoder::encodeImage(const QImage& image, TypeIdentifier type, QSizeF pointSize)
{
    if (image.isNull()) {
        throw ImageOutputEncodingError::missingImage();
    }
    if (type == TypeIdentifier::png) {
        return PngWriter::encode(image, pointSize);
    }
    // The helper has already swallowed the writer's error, so an empty result can only be reported
    // as encodingFailed. Running out of memory is not caught there and passes through as
    // bad_alloc.
    std::optional<QByteArray> tiff = ImageHelpers::tiffRepresentation(PointImage(image, pointSize));
    if (!tiff) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    return *std::move(tiff);
}

// An opaque image becomes a palette PNG; palette entries hold no alpha, so an image with
// transparency takes the other route. That one writes the unaltered bitmap and one version per
// posterize step, 6 and 10, and returns the smallest.
QByteArray ImageOutputEncoder::compressedPNGData(const ImageOutputSource& source)
{
    using namespace CompressedPng;
    const RGBAPixelBuffer buffer = rgbaPixelBuffer(source.cgImage);
    if (buffer.isOpaque) {
        return indexedPNGData(buffer, paletteLimit);
    }
    // The three candidates are independent, so they are written side by side;
    // they are then compared in their fixed order, so the result (and the
    // first error, when there is one) is the same as writing them one by one.
    auto posterized = [&buffer, &source](int step) {
        // Each task needs its own copy, since quantizeRGBA changes the bytes in place while other
        // tasks may be reading the shared buffer.
        ByteBuffer pixels = buffer.pixels;
        quantizeRGBA(pixels, step);
        // The QImage borrows these bytes without copying, so pixels must outlive it. Rows are
        // packed: a width of 300 gives 1200 bytes per row.
        const QImage image(pixels.data(), buffer.width, buffer.height, qsizetype(buffer.width) * 4,
            QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull()) {
            throw ImageOutputEncodingError::encodingFailed();
        }
        return encodeImage(image, TypeIdentifier::png, source.pointSize);
    };
    // Declared after buffer and so destroyed before it. If a later std::async throws, the
    // destructors of the futures already launched wait for their tasks while the buffer still
    // exists.
    std::vector<std::future<QByteArray>> candidates;
    candidates.push_back(std::async(
        std::launch::async, [&source] { return encodeImage(source.cgImage, TypeIdentifier::png, source.pointSize); }));
    // Stops one short of the end: of steps 6 and 10, only 6 gets a thread here.
    for (size_t i = 0; i + 1 < posterizeSteps.size(); ++i) {
        candidates.push_back(std::async(std::launch::async, posterized, posterizeSteps[i]));
    }
    // Deferred starts no thread; the last step runs on this thread when its get() is called below.
    candidates.push_back(std::async(std::launch::deferred, posterized, posterizeSteps.back()));
    // Every future is waited for before leaving, even when one fails, because
    // they refer to the buffer.
    std::vector<std::optional<QByteArray>> results;
    std::exception_ptr firstError;
    for (std::future<QByteArray>& candidate : candidates) {
        try {
            results.emplace_back(candidate.get());
        } catch (...) {
            // Keeps results in step with candidates. The empty entry is never read, because
            // firstError is rethrown before the sizes are compared.
            results.emplace_back(std::nullopt);
            if (!firstError) {
                firstError = std::current_exception();
            }
        }
    }
    if (firstError) {
        // Keeps the original exception type, which encode relies on to turn bad_alloc and
        // system_error into encoderUnavailable.
        std::rethrow_exception(firstError);
    }
    QByteArray best = *std::move(results.front());
    for (size_t i = 1; i < results.size(); ++i) {
        // Strictly smaller, so the earlier and less altered candidate wins a tie: sizes 900, 700
        // and 700 return the step 6 file.
        if (results[i]->size() < best.size()) {
            best = *std::move(results[i]);
        }
    }
    return best;
}
