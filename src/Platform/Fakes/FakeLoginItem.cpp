/*
 * Counts each call before checking for failure, so failed calls count too and leave the status
 * unchanged.
 */
#include "Platform/Fakes/FakeLoginItem.h"

bool FakeLoginItem::registerItem()
{
    ++registerCalls_;
    if (failing_) {
        return false;
    }
    status_ = Status::enabled;
    return true;
}

bool FakeLoginItem::unregisterItem()
{
    ++unregisterCalls_;
    if (failing_) {
        return false;
    }
    status_ = Status::notRegistered;
    return true;
}
