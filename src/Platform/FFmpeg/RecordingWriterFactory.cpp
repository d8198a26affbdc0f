/*
 * Makes the recording writer: an FFmpegVideoWriter with its default options.
 */
#include "Platform/RecordingPlatform.h"

#include "Platform/FFmpeg/FFmpegVideoWriter.h"

std::unique_ptr<VideoWriter> RecordingPlatform::makeWriter()
{
    return std::make_unique<FFmpegVideoWriter>();
}
