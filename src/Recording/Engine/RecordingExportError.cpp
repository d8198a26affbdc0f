/*
 * Gives each kind of GIF export failure its fixed English text, held only in the base class, from
 * which message() reads it back.
 */
#include "Recording/Engine/RecordingExportError.h"

namespace {

const char* describe(RecordingExportError::Kind kind)
{
    switch (kind) {
    case RecordingExportError::Kind::missingVideoTrack:
        return "The recording did not contain a video track";
    case RecordingExportError::Kind::readerSetupFailed:
        return "Could not prepare the recording for GIF export";
    case RecordingExportError::Kind::readerFailed:
        return "Could not read the recording frames";
    case RecordingExportError::Kind::noFrames:
        return "No video frames were available for GIF export";
    case RecordingExportError::Kind::gifFinalizeFailed:
        return "Could not finish writing the GIF";
    }
    // Reached only by a value outside the enum; std::runtime_error must not be built from a null
    // pointer, hence an empty text.
    return "";
}

} // namespace

RecordingExportError::RecordingExportError(Kind kind)
    : std::runtime_error(describe(kind))
    , kind_(kind)
{
}
