#include "Utilities/ProviderCredentials.h"

#include "Platform/Keychain.h"

namespace ProviderCredentials {

Loaded load(Keychain& keychain, const QString& account, const QString& settingsFileValue)
{
    const Keychain::ReadResult stored = keychain.read(account);
    if (stored.hasValue()) {
        return { stored.value, !settingsFileValue.isEmpty(), false };
    }
    if (stored.isError() || settingsFileValue.isEmpty()) {
        return { settingsFileValue, false, stored.isError() };
    }
    return { settingsFileValue, keychain.write(account, settingsFileValue), false };
}

bool save(Keychain& keychain, const QString& account, const QString& value)
{
    if (keychain.read(account).isError()) {
        return false;
    }
    return value.isEmpty() ? keychain.remove(account) : keychain.write(account, value);
}

} // namespace ProviderCredentials
