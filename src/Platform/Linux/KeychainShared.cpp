/*
 * Holds the process-wide keychain behind a mutex and creates the libsecret one on first use if
 * none was installed.
 */
#include "Platform/Keychain.h"
#include "Platform/Linux/LibsecretKeychain.h"

#include <mutex>

namespace {

std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<Keychain>& sharedInstance()
{
    static std::unique_ptr<Keychain> instance;
    return instance;
}

} // namespace

Keychain& Keychain::shared()
{
    std::lock_guard lock(sharedMutex());
    auto& instance = sharedInstance();
    if (!instance) {
        instance = std::make_unique<LibsecretKeychain>();
    }
    return *instance;
}

void Keychain::setShared(std::unique_ptr<Keychain> keychain)
{
    std::lock_guard lock(sharedMutex());
    // Destroys the previous keychain, so references to it that shared() gave out must no longer be
    // used.
    sharedInstance() = std::move(keychain);
}
