#pragma once

#include <QDateTime>
#include <QSizeF>
#include <QString>

#include <optional>

// Names of the files written for the user, from templates such as
// "vistel-{date}-{time}": date and time fields, running and daily counters,
// random characters, the pixel size and the output type. Every input yields a
// usable, non-empty file name. Main thread only (the counters are settings).
namespace FilenameTemplate {

enum class OutputKind { image, recording };

struct Context {
    QDateTime date;
    // Pixel width and height of the image being written, when known.
    std::optional<QSizeF> imageSize;
};

// The template with its tokens filled in (not yet sanitised; may be empty).
// With consumeCounters the counters it uses are advanced and stored; without,
// it shows the numbers the next real save will take.
QString renderBase(OutputKind kind, const QString& templateText, const Context& context, bool consumeCounters);

// Removes one trailing extension that matches the output extension, any case.
QString stripMatchingExtension(const QString& base, const QString& fileExtension);

// Characters unsafe in file names become "-" (a run of them one "-"), the ends
// are trimmed of ". -_", and the result is cut to 120 characters; the fallback
// when nothing is left.
QString sanitizeBase(const QString& base, const QString& fallback);

QString fileName(OutputKind kind, const QString& templateText, const Context& context, const QString& fileExtension,
    bool consumeCounters);

// The two templates of the settings. fileExtension: "png" or "compressed.png"
// for images, "mp4" or "gif" for recordings.
QString imageFileName(
    const QString& fileExtension, std::optional<QSizeF> imageSize, const QDateTime& date, bool consumeCounters);
QString recordingFileName(const QString& fileExtension, const QDateTime& date, bool consumeCounters);

} // namespace FilenameTemplate
