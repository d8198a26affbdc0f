#pragma once

#include <memory>

class VideoAssetMetadataReader;
class VideoReader;

// The one place that decides which video reader runs (FFmpeg). Defined by the
// FFmpeg platform library, which the executables link.
namespace VideoReaderFactory {
std::unique_ptr<VideoReader> make();
std::unique_ptr<VideoAssetMetadataReader> makeMetadataReader();
} // namespace VideoReaderFactory
