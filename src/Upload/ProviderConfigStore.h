#pragma once

#include "Upload/ProviderConfig.h"
#include "Upload/UploadProviderKind.h"

#include <QString>

#include <optional>
#include <vector>

// Each provider's configuration and enabled flag, and the default provider.
// Nothing is cached: every call reads the settings (and the keychain for
// credentials) again. Writers post NotificationNames::uploadProvidersDidChange.
// Main thread only.
namespace ProviderConfigStore {

QString configKey(UploadProviderKind kind);
QString enabledKey(UploadProviderKind kind);
// The keychain account of one secret field: "uploader.<kind>.<field>".
QString keychainAccount(UploadProviderKind kind, const QString& field);

struct Loaded {
    std::optional<ProviderConfig> config;
    // A secret could not be read from the keychain (a locked keyring): the
    // configuration lacks it for that reason, not because none was saved.
    bool keychainError = false;
};

// The stored fields merged with the kind's secrets from the keychain. A
// secret still in the settings file (written by earlier versions) is used
// and moved into the keychain at once.
Loaded loadChecked(UploadProviderKind kind);
std::optional<ProviderConfig> load(UploadProviderKind kind);
// Trims every field and drops empty ones; secrets go to the keychain only.
// False when the keychain refused a secret (nothing of it reaches the file).
[[nodiscard]] bool save(const ProviderConfig& config);
// Removes the configuration and the kind's keychain items; false when the
// keychain refused. The enabled flag and the default choice stay.
[[nodiscard]] bool clear(UploadProviderKind kind);

// The stored flag; without one, whether a configuration loads and validates.
bool isEnabled(UploadProviderKind kind);
void setEnabled(bool enabled, UploadProviderKind kind);
// Enabled, configured and accepted by the kind's uploader.
bool isUsable(UploadProviderKind kind);
std::vector<UploadProviderKind> usableKinds();

// The stored choice when it is usable, else the first usable kind.
std::optional<UploadProviderKind> defaultUploadProviderKind();
// No default can be chosen because a secret could not be read (a locked
// keyring): the stored choice, or else any configured kind, hit a keychain error.
bool defaultBlockedByKeychain();
// Stores or removes the choice, unchecked.
void setDefaultUploadProviderKind(std::optional<UploadProviderKind> kind);

// "uploader.copyAsMarkdown": links go to the clipboard as "![](link)".
bool copyAsMarkdown();
void setCopyAsMarkdown(bool value);

} // namespace ProviderConfigStore
