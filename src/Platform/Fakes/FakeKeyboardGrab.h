#pragma once

#include "Platform/KeyboardGrab.h"

// A grab that holds nothing; tests press its keys.
class FakeKeyboardGrab final : public KeyboardGrab {
public:
    bool grab(std::function<void()> onKeyDown) override;
    void release() override;
    bool isHeld() const override { return held_; }

    // What the next grab() answers.
    void setGrabSucceeds(bool succeeds) { grabSucceeds_ = succeeds; }
    // A key goes down while held.
    void pressKey();
    int grabCount() const { return grabCount_; }
    int releaseCount() const { return releaseCount_; }

private:
    std::function<void()> onKeyDown_;
    bool held_ = false;
    bool grabSucceeds_ = true;
    int grabCount_ = 0;
    int releaseCount_ = 0;
};
