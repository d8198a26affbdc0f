#pragma once

#include "ImageOutput/EncodedImageOutput.h"
#include "Utilities/PointImage.h"
#include "Utilities/ScreenshotImageQuality.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// Encodes a flattened edit at the save quality and writes it as a PNG file.
// A direct save goes into the screenshot folder under the file-name template
// and never replaces a file; a path chosen in the save dialog is replaced
// atomically (the dialog asked first).
namespace EditorImageSaver {

struct Destination {
    // The file chosen in the save dialog, or nothing for a direct save.
    std::optional<QString> chosenPath;
    QString folder;
};

struct Outcome {
    // The file written; nothing when the save failed.
    std::optional<QString> savedPath;
    // The toast to show and how long, in seconds.
    QString message;
    double toastDurationS = 0;
};

// "png" or "compressed.png".
QString fileExtension(ScreenshotImageQuality quality);

// The name a direct save would take now, without advancing the counters.
QString suggestedFileName(const PointImage& image, ScreenshotImageQuality quality, const QDateTime& date);

// Encodes on the encoder's queue, then writes on the main thread and calls the
// completion there, also when the caller is gone by then.
void save(const PointImage& image, ScreenshotImageQuality quality, const Destination& destination,
    std::function<void(Outcome)> completion);

// The write step: names the file (advancing the counters for a direct save)
// and writes the bytes. Never throws.
Outcome write(const EncodedImageOutput& output, const Destination& destination, const QDateTime& date);

} // namespace EditorImageSaver
