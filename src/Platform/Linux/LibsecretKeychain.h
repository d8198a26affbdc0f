#pragma once

#include "Platform/Keychain.h"

// The keychain on the Secret Service of the session bus (libsecret). Items
// carry the attributes service = "vistel" and account. A service that does
// not answer within the time limit fails the call (a read reports an error).
class LibsecretKeychain final : public Keychain {
public:
    static constexpr double timeLimitS = 5;

    ReadResult read(const QString& account) override;
    bool write(const QString& account, const QString& value) override;
    bool remove(const QString& account) override;
};
