#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <variant>

class QObject;
class VideoFrameReader;

// Turns a finished MP4 recording into a GIF that loops forever at up to 15
// frames per second.
namespace RecordingExporter {

// The saved GIF's path, or the text of what went wrong.
using Result = std::variant<QString, QString>;
inline constexpr size_t savedPath = 0;
inline constexpr size_t failure = 1;
using Completion = std::function<void(const Result& result)>;

// Returns at once; converts on a background thread and calls the completion
// on the main thread while `context` lives. The GIF is written under a
// temporary name beside `to` and then placed on `to`, or on the next free name
// when `to` was taken meanwhile: no existing file is ever replaced, and a
// failure leaves nothing behind. The MP4 is never touched.
void exportGIF(const QString& from, const QString& to, int fps, QObject* context, Completion completion,
    std::function<std::unique_ptr<VideoFrameReader>()> makeReader);

// The conversion itself, on the calling thread: returns the saved path;
// throws RecordingExportError, MediaError or a file-system error.
QString exportGIFNow(VideoFrameReader& reader, const QString& from, const QString& to, int fps);

// The frame rate a GIF export assumes for a track that states this one.
int estimatedSourceFPS(double nominalFrameRate);

} // namespace RecordingExporter
