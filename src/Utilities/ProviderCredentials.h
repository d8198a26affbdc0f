#pragma once

#include <QString>

class Keychain;

// Provider secrets in the keychain, with the settings-file values of earlier
// versions as a fallback. A secret the keychain cannot read is never
// overwritten or removed, so a locked keyring wipes nothing.
namespace ProviderCredentials {

struct Loaded {
    QString value;
    // The settings-file value now lives in the keychain: the caller removes
    // it from the file.
    bool movedToKeychain = false;
    // The keychain could not be read: the value is the settings-file one (or
    // empty), and a caller can tell the user why a secret is missing.
    bool keychainError = false;
    // The keychain holds the value now (it was there, or was just moved there).
    bool inKeychain = false;
};

// The keychain's item; without one, the settings-file value, which is moved
// into the keychain when it is not empty. An unreadable item leaves the
// settings-file value where it is and uses it.
Loaded load(Keychain& keychain, const QString& account, const QString& settingsFileValue);

// Stores a non-empty value, removes the item for an empty one. False when the
// keychain refused, or could not read the item it would replace.
bool save(Keychain& keychain, const QString& account, const QString& value);

} // namespace ProviderCredentials
