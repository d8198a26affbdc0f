#pragma once

#include "Utilities/ScreenRecordingFormat.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class VideoFrameReader;
class Workspace;

// What saving a recording works with; tests hand in fakes.
struct RecordingSaverServices {
    Workspace* workspace = nullptr;
    // Adds a saved recording to the history.
    std::function<void(const QString& path)> addToHistory;
    std::function<std::unique_ptr<VideoFrameReader>()> makeFrameReader;
    // Asks for the format with the given one preselected; none when the user
    // cancels. The modal format prompt when unset.
    std::function<std::optional<ScreenRecordingFormat>(ScreenRecordingFormat preselected)> chooseFormat;
    // A toast with a localised text for a time; the floating toast when unset.
    std::function<void(const QString& text, double durationS)> showToast;
    // Takes a visible toast away; the floating toast's when unset.
    std::function<void()> dismissToast;
};
