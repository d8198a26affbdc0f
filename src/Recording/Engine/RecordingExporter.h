#pragma once

#include "Platform/BackgroundTask.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class VideoFrameReader;

// Turns a finished MP4 recording into a GIF that loops forever at up to 15
// frames per second.
namespace RecordingExporter {

// Starts the conversion on a background thread and returns at once. The
// task gives the saved GIF's path, or throws RecordingExportError, MediaError,
// a file-system error, or CancellationError once cancelled. The GIF is written
// under a temporary name beside `to` and then placed on `to`, or on the next
// free name when `to` was taken meanwhile: no existing file is ever replaced,
// and a failure or a cancellation leaves nothing behind. The MP4 is never
// touched.
BackgroundTask<QString> exportGIF(
    const QString& from, const QString& to, int fps, std::function<std::unique_ptr<VideoFrameReader>()> makeReader);

// The conversion itself, on the calling thread, checking for cancellation
// between frames: returns the saved path; throws as the task does.
QString exportGIFNow(VideoFrameReader& reader, const QString& from, const QString& to, int fps,
    const CancellationToken& cancellation = CancellationToken());

// The text of what went wrong in an export.
QString describe(std::exception_ptr error);

// Removes the temporary files of exports a killed program left in the folder;
// how many went. Only files of ours by name and owner, never anything else.
int removeAbandonedExports(const QString& folder);

// The frame rate a GIF export assumes for a track that states this one.
int estimatedSourceFPS(double nominalFrameRate);

} // namespace RecordingExporter
