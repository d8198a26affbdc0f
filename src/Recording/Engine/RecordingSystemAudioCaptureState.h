#pragma once

// System audio as the user wants it, as the running capture has it, and
// whether a change of the capture is under way.
struct RecordingSystemAudioCaptureState {
    bool desiredEnabled = false;
    bool appliedEnabled = false;
    bool updateInFlight = false;
};
