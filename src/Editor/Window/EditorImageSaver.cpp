/*
 * Saves an image in two stages, encoding in the background and then writing the bytes. save passes
 * the encoded result to write, which either replaces the chosen file or creates a new one under a
 * generated name. Errors thrown while writing are turned into an Outcome without a path, so the
 * completion learns of success and failure in the same way.
 */
#include "Editor/Window/EditorImageSaver.h"

#include "ImageOutput/ImageOutputEncoder.h"
#include "Utilities/FilenameTemplate.h"
#include "Utilities/Localizer.h"
#include "Utilities/SaveDestination.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace EditorImageSaver {

namespace {

constexpr double kSavedToastS = 1.5;
constexpr double kCompressionFailedToastS = 3;
constexpr double kSaveFailedToastS = 3.5;

Outcome failed(const QString& reason)
{
    return { std::nullopt, Localizer::string(QStringLiteral("screenshotSaveFailed")).arg(reason), kSaveFailedToastS };
}

Outcome saved(const QString& path)
{
    // The message names the folder and not the file: for /a/b/shot.png it is built from /a/b.
    const QString folder = SaveDestination::displayPath(QFileInfo(path).absolutePath());
    return { path, Localizer::string(QStringLiteral("screenshotSaved")).arg(folder), kSavedToastS };
}

Outcome writeChosen(const QString& path, const QByteArray& data)
{
    try {
        return saved(SaveDestination::replaceFile(path, data));
    } catch (const std::exception& error) {
        return failed(SaveDestination::failureText(error));
    }
}

} // namespace

QString fileExtension(ScreenshotImageQuality quality)
{
    return quality == ScreenshotImageQuality::compressed ? QStringLiteral("compressed.png") : QStringLiteral("png");
}

QString suggestedFileName(const PointImage& image, ScreenshotImageQuality quality, const QDateTime& date)
{
    std::optional<QSizeF> pixels;
    // A null image has no size to offer, so the name is built without one.
    if (!image.pixels.isNull()) {
        pixels = QSizeF(image.pixelSize());
    }
    return FilenameTemplate::imageFileName(fileExtension(quality), pixels, date, false);
}

void save(const PointImage& image, ScreenshotImageQuality quality, const Destination& destination,
    std::function<void(Outcome)> completion)
{
    // The application object serves as context because it outlives the editor window. The lambda
    // runs after save has returned, so it owns copies of the destination and the completion.
    ImageOutputEncoder::encodeAsync(image, quality, QCoreApplication::instance(),
        [destination, completion = std::move(completion)](ImageOutputEncoder::Result<EncodedImageOutput> result) {
            if (const auto* output = std::get_if<EncodedImageOutput>(&result)) {
                // The time is taken after encoding, so a generated name reflects the moment of
                // writing.
                completion(write(*output, destination, QDateTime::currentDateTime()));
                return;
            }
            completion({ std::nullopt, Localizer::string(QStringLiteral("screenshotCompressionFailed")),
                kCompressionFailedToastS });
        });
}

Outcome write(const EncodedImageOutput& output, const Destination& destination, const QDateTime& date)
{
    if (destination.chosenPath) {
        return writeChosen(*destination.chosenPath, output.data);
    }
    try {
        const QString name = FilenameTemplate::imageFileName(output.fileExtension, output.pixelSize, date, true);
        const QString path = SaveDestination::uniqueFile(destination.folder, name);
        // The message and savedPath use the path that writeNewFile returns, not the one proposed
        // to it.
        return saved(SaveDestination::writeNewFile(path, output.data));
    } catch (const std::exception& error) {
        return failed(SaveDestination::failureText(error));
    }
}

} // namespace EditorImageSaver
