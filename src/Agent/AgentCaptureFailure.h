#pragma once

#include "Capture/Screen/ScreenCapturer.h"

#include <QString>

// The texts of failed captures: what was being captured, and the Linux cause.
namespace AgentCaptureFailure {

enum class Kind { screen, rect, window };

// "Screen capture failed; " and the cause, for example "no X display is available".
QString message(Kind kind, const ScreenCapturer::Failure& failure);
// A window capture that gave only transparent pixels.
QString transparentWindowMessage();

} // namespace AgentCaptureFailure
