#include "Platform/VideoReaderFactory.h"

#include "Platform/FFmpeg/FFmpegVideoReader.h"

std::unique_ptr<VideoReader> VideoReaderFactory::make()
{
    return std::make_unique<FFmpegVideoReader>();
}
