/*
 * Makes a new FFmpegVideoFrameReader, owned by the caller, on each call.
 */
#include "Platform/VideoFrameReader.h"

#include "Platform/FFmpeg/FFmpegVideoFrameReader.h"

std::unique_ptr<VideoFrameReader> VideoFrameReaderFactory::make()
{
    return std::make_unique<FFmpegVideoFrameReader>();
}
