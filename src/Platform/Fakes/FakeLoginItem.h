#pragma once

#include "Platform/LoginItem.h"

// A login item in memory that counts calls and can be told to fail.
class FakeLoginItem final : public LoginItem {
public:
    Status status() const override { return status_; }
    bool registerItem() override;
    bool unregisterItem() override;

    void setStatus(Status status) { status_ = status; }
    void setFailing(bool failing) { failing_ = failing; }
    int registerCalls() const { return registerCalls_; }
    int unregisterCalls() const { return unregisterCalls_; }

private:
    Status status_ = Status::notRegistered;
    bool failing_ = false;
    int registerCalls_ = 0;
    int unregisterCalls_ = 0;
};
