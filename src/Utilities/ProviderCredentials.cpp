/*
 * Loads and saves provider secrets, keeping a failed keychain read apart from a missing item.
 */
#include "Utilities/ProviderCredentials.h"

#include "Platform/Keychain.h"

namespace ProviderCredentials {

Loaded load(Keychain& keychain, const QString& account, const QString& settingsFileValue)
{
    const Keychain::ReadResult stored = keychain.read(account);
    if (stored.hasValue()) {
        // With a value in both places the keychain wins, and the caller drops the file's copy.
        return { stored.value, !settingsFileValue.isEmpty(), false, true };
    }
    if (stored.isError() || settingsFileValue.isEmpty()) {
        return { settingsFileValue, false, stored.isError(), false };
    }
    // A refused write leaves both flags false, so the settings file keeps its value.
    const bool moved = keychain.write(account, settingsFileValue);
    return { settingsFileValue, moved, false, moved };
}

bool save(Keychain& keychain, const QString& account, const QString& value)
{
    if (keychain.read(account).isError()) {
        return false;
    }
    return value.isEmpty() ? keychain.remove(account) : keychain.write(account, value);
}

} // namespace ProviderCredentials
