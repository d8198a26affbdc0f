/*
 * Lets a test work on stores of its own by replacing the shared keychain while one object lives.
 */
#pragma once

#include "Platform/Fakes/InMemoryKeychain.h"
#include "support/TestSupport.h"

// A fresh settings database and in-memory keychain for one test.
class ScopedStores {
public:
    ScopedStores()
    {
        auto keychain = std::make_unique<InMemoryKeychain>();
        // A plain pointer, since setShared takes ownership; valid while this keychain stays the
        // shared one.
        keychain_ = keychain.get();
        Keychain::setShared(std::move(keychain));
    }
    ~ScopedStores() { Keychain::setShared(std::make_unique<InMemoryKeychain>()); }
    InMemoryKeychain& keychain() { return *keychain_; }
    InMemoryUserDefaults& defaults() { return defaults_.db(); }

private:
    TestSupport::ScopedDefaults defaults_;
    InMemoryKeychain* keychain_;
};
