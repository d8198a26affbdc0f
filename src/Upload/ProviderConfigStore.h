#pragma once

#include "Upload/ProviderConfig.h"
#include "Upload/UploadProviderKind.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QObject;

// Each provider's configuration and enabled flag, and the default provider.
// Nothing is cached: every call reads the settings (and the keychain for
// credentials) again. Writers post NotificationNames::uploadProvidersDidChange.
// The keychain may take seconds to answer (a locked or silent keyring): the
// calls that reach it are marked and belong off the main thread; the others
// read the settings alone, which those marked calls do too on their thread.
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

// The settings' fields alone, without reaching the keychain (a secret an
// earlier version left in the settings file is among them).
std::optional<ProviderConfig> storedConfig(UploadProviderKind kind);
// Keychain. The stored fields merged with the kind's secrets from the
// keychain. A secret still in the settings file (written by earlier
// versions) is used and moved into the keychain at once.
Loaded loadChecked(UploadProviderKind kind);
// Keychain.
std::optional<ProviderConfig> load(UploadProviderKind kind);
// Keychain. Trims every field and drops empty ones; secrets go to the
// keychain only. False when the keychain refused a secret (nothing of it
// reaches the file).
[[nodiscard]] bool save(const ProviderConfig& config);
// Keychain. Removes the configuration and the kind's keychain items; false
// when the keychain refused. The enabled flag and the default choice stay.
[[nodiscard]] bool clear(UploadProviderKind kind);

// Keychain. The kind's configuration ready for an upload, or the message
// that tells the user why there is none (an unreadable keyring is named as
// such, not as a missing field).
std::variant<ProviderConfig, QString> readyForUpload(UploadProviderKind kind);

struct UploadTarget {
    UploadProviderKind kind;
    ProviderConfig config;
};
// Keychain. The default provider ready for an upload. A provider whose
// secret turns out to be gone from the keychain is no longer usable, and the
// next default is tried instead.
std::variant<UploadTarget, QString> defaultReadyForUpload();
// Runs defaultReadyForUpload off the main thread and hands its outcome to the
// handler on the main thread, unless the context is gone by then.
void defaultReadyForUploadAsync(QObject* context, std::function<void(std::variant<UploadTarget, QString>)> handler);

// Whether the stored fields are complete, without reaching the keychain: a
// required secret counts when the keychain was last seen holding it (an
// earlier version recorded nothing: then it is taken as held). Every keychain
// read and write of this store records what it saw.
bool isConfigured(UploadProviderKind kind);
// The stored flag; without one, whether the kind is configured.
bool isEnabled(UploadProviderKind kind);
void setEnabled(bool enabled, UploadProviderKind kind);
// Enabled and configured.
bool isUsable(UploadProviderKind kind);
std::vector<UploadProviderKind> usableKinds();

// The stored choice when it is usable, else the first usable kind.
std::optional<UploadProviderKind> defaultUploadProviderKind();
// Stores or removes the choice, unchecked.
void setDefaultUploadProviderKind(std::optional<UploadProviderKind> kind);

// "uploader.copyAsMarkdown": links go to the clipboard as "![](link)".
bool copyAsMarkdown();
void setCopyAsMarkdown(bool value);

} // namespace ProviderConfigStore
