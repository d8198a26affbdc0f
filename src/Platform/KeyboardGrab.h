#pragma once

#include <functional>
#include <memory>

// Takes the whole keyboard for a while, so that key presses reach nobody
// else. While held, it reports only that some key went down, never which.
// The grab is lost by itself when the main thread stops answering, so a
// stalled program never locks the user's keyboard.
class KeyboardGrab {
public:
    virtual ~KeyboardGrab() = default;

    // Main thread. onKeyDown runs on the main thread for every key press
    // while the grab is held. False when the keyboard could not be taken.
    virtual bool grab(std::function<void()> onKeyDown) = 0;
    // Main thread. Does nothing when not held.
    virtual void release() = 0;
    virtual bool isHeld() const = 0;
};

// A grab on the X server of $DISPLAY; without one, a grab that always fails.
// Defined by the X11 platform library.
namespace KeyboardGrabFactory {
std::unique_ptr<KeyboardGrab> make();
} // namespace KeyboardGrabFactory
