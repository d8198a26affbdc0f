#pragma once

#include <memory>

class VideoReader;

// The one place that decides which video reader runs (FFmpeg). Defined by the
// FFmpeg platform library, which the executables link.
namespace VideoReaderFactory {
std::unique_ptr<VideoReader> make();
} // namespace VideoReaderFactory
