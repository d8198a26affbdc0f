/*
 * Imitates a grab with one holder at a time, counting only grabs and releases that take effect.
 */
#include "Platform/Fakes/FakeKeyboardGrab.h"

bool FakeKeyboardGrab::grab(std::function<void()> onKeyDown)
{
    if (!grabSucceeds_ || held_) {
        return false;
    }
    ++grabCount_;
    held_ = true;
    onKeyDown_ = std::move(onKeyDown);
    return true;
}

void FakeKeyboardGrab::release()
{
    if (!held_) {
        return;
    }
    ++releaseCount_;
    held_ = false;
    onKeyDown_ = nullptr;
}

void FakeKeyboardGrab::pressKey()
{
    if (held_ && onKeyDown_) {
        // A copy, since the handler may call release(), which clears the member.
        const auto handler = onKeyDown_;
        handler();
    }
}
