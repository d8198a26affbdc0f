#pragma once

#include "Platform/Keychain.h"

// The keychain on the Secret Service of the session bus (libsecret). Items
// carry the attributes service = "vistel" and account.
class LibsecretKeychain final : public Keychain {
public:
    ReadResult read(const QString& account) override;
    bool write(const QString& account, const QString& value) override;
    bool remove(const QString& account) override;
};
