/*
 * Binds the two video reading interfaces to their FFmpeg implementations; each call makes a new
 * object that the caller owns.
 */
#include "Platform/VideoReaderFactory.h"

#include "Platform/FFmpeg/FFmpegVideoAssetMetadataReader.h"
#include "Platform/FFmpeg/FFmpegVideoReader.h"

std::unique_ptr<VideoReader> VideoReaderFactory::make()
{
    return std::make_unique<FFmpegVideoReader>();
}

std::unique_ptr<VideoAssetMetadataReader> VideoReaderFactory::makeMetadataReader()
{
    return std::make_unique<FFmpegVideoAssetMetadataReader>();
}
