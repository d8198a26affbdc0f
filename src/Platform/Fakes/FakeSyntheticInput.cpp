/*
 * Adds up wheel clicks and keeps the last position; 3 and then -1 gives 2.
 */
#include "Platform/Fakes/FakeSyntheticInput.h"

bool FakeSyntheticInput::scrollWheel(QPoint rootPixel, int clicks)
{
    std::lock_guard guard(lock_);
    clicks_ += clicks;
    lastPosition_ = rootPixel;
    // A failing call is still recorded.
    return !fails_;
}

int FakeSyntheticInput::clicks() const
{
    std::lock_guard guard(lock_);
    return clicks_;
}

QPoint FakeSyntheticInput::lastPosition() const
{
    std::lock_guard guard(lock_);
    return lastPosition_;
}

void FakeSyntheticInput::setFails(bool fails)
{
    std::lock_guard guard(lock_);
    fails_ = fails;
}
