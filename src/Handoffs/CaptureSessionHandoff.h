#pragma once

#include "Utilities/PointImage.h"

#include <QRectF>

#include <functional>
#include <optional>

class QScreen;

// What a capture session is for: the action its selection goes to.
enum class PostCaptureAction { edit, quickPin, textRecognition, copyImageText, screenshotTranslation, record };
// Where the image of a session over a preset image came from.
enum class PresetSource { finder, clipboard, pin, merge, fullScreen };

// What the owner of a capture session hears back: exactly one of onComplete
// (an image or nothing), onComplete(nothing) then onRecordingSelection, or
// onSuspend with the parked edit. Focus return follows a cancellation, a
// failure and a suspension. The application shell and the overlay each name
// their own parked-edit type.
template <typename SuspendedEditDraft> struct CaptureSessionCallbacks {
    std::function<void(std::optional<PointImage>)> onComplete;
    std::function<void(const QRectF& screenRect, QScreen* screen)> onRecordingSelection;
    std::function<void()> onRequestFocusReturn;
    std::function<void(const SuspendedEditDraft&)> onSuspend;
    // Once, when the pointer's display shows its first overlay frame.
    std::function<void()> onFirstFramePresented;
};
