#pragma once

#include "ImageOutput/EncodedClipboardImageOutput.h"
#include "ImageOutput/EncodedImageOutput.h"
#include "ImageOutput/ImageOutputEncodingError.h"
#include "ImageOutput/ImageOutputSource.h"
#include "Utilities/PointImage.h"
#include "Utilities/ScreenshotImageQuality.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <functional>
#include <variant>

class QObject;
class SerialQueue;

// The one path by which an image becomes bytes for the clipboard, a saved
// file or an upload. Encodes run one at a time on a serial background queue;
// completions run on the main thread.
class ImageOutputEncoder {
public:
    enum class TypeIdentifier { png, tiff };

    template <typename T> using Result = std::variant<T, ImageOutputEncodingError>;
    using Completion = std::function<void(Result<EncodedImageOutput>)>;
    using ClipboardCompletion = std::function<void(Result<EncodedClipboardImageOutput>)>;

    static constexpr const char* queueLabel = "vistel.image-output-encoder";

    // When the image has no bitmap the completion runs with missingImage
    // before this returns. Otherwise it runs later on the main thread, unless
    // `context` has been destroyed by then.
    static void encodeAsync(
        const PointImage& image, ScreenshotImageQuality quality, QObject* context, Completion completion);
    static void encodeAsync(
        const ImageOutputSource& source, ScreenshotImageQuality quality, QObject* context, Completion completion);
    // As encodeAsync; at original quality the result also carries TIFF bytes
    // when they could be made.
    static void encodeClipboardAsync(
        const PointImage& image, ScreenshotImageQuality quality, QObject* context, ClipboardCompletion completion);

    // The synchronous encode behind the asynchronous forms; throws
    // ImageOutputEncodingError.
    static EncodedImageOutput encode(const ImageOutputSource& source, ScreenshotImageQuality quality);
    // One bitmap as PNG or TIFF, with DPI from the point size when it is
    // positive; throws ImageOutputEncodingError.
    static QByteArray encodeImage(const QImage& image, TypeIdentifier type, QSizeF pointSize);
    // Compressed quality: a palette PNG for an opaque image, otherwise the
    // smallest of the lossless PNG and two posterised ones.
    static QByteArray compressedPNGData(const ImageOutputSource& source);

    // Created on first use and kept for the life of the process.
    static SerialQueue& queue();
};
