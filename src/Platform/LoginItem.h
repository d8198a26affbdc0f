#pragma once

#include <memory>

// The main application's entry among the programs the desktop starts at login.
class LoginItem {
public:
    enum class Status { notRegistered, enabled };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // Each returns false when the desktop's store could not be changed.
    virtual bool registerItem() = 0;
    virtual bool unregisterItem() = 0;

    // The login item of the running program for the current user.
    static std::unique_ptr<LoginItem> mainApplication();
};
