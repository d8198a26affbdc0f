#pragma once

#include "Capture/Screen/ScreenCapturer.h"

#include <functional>
#include <memory>

class GlobalInputMonitor;
class KeyboardGrab;
class SyntheticInput;

// What the editor's scrolling capture needs of the desktop.
struct ScrollCaptureServices {
    // The grabs, and what keeps our own windows out of them.
    ScreenCapturer::Environment capture;
    // Key presses while another application has the focus; may be none.
    GlobalInputMonitor* inputMonitor = nullptr;
    // Synthetic input may be sent and keys watched (X11 with XTest and XInput 2).
    std::function<bool()> accessibilityGranted;
    std::shared_ptr<SyntheticInput> syntheticInput;
    std::function<std::unique_ptr<KeyboardGrab>()> makeKeyboardGrab;

    // Wheel clicks and the keyboard grab through the X server of $DISPLAY.
    static std::shared_ptr<const ScrollCaptureServices> live(ScreenCapturer::Environment capture,
        GlobalInputMonitor* inputMonitor, std::function<bool()> accessibilityGranted);
};
