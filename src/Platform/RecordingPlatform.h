#pragma once

#include <memory>

class AudioCapture;
class AudioDevices;
class ScreenFrameStreamFactory;
class VideoWriter;

// The platform services a recording runs on, each defined by the library of
// its implementation (X11 grab streams, the FFmpeg writer, PulseAudio), which
// the executables link.
namespace RecordingPlatform {

std::shared_ptr<ScreenFrameStreamFactory> makeStreams();
std::unique_ptr<VideoWriter> makeWriter();
std::shared_ptr<AudioCapture> makeAudioCapture();
std::shared_ptr<AudioDevices> makeAudioDevices();

} // namespace RecordingPlatform
