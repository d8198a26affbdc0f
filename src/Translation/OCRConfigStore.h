#pragma once

#include "Translation/OCRProviderConfig.h"

// The stored settings of the text recognition providers: "ocr.<kind>.config"
// in the user defaults, the two secrets in the keychain.
namespace OCRConfigStore {

// Never fails: unreadable stored data gives the default configuration.
// Secrets an earlier version kept in the settings file move to the keychain.
OCRProviderConfig load(OCRProviderKind kind);

// False when a secret could not be stored in the keychain; the settings file
// never receives it instead.
bool save(const OCRProviderConfig& config, OCRProviderKind kind);

QString keychainAccount(OCRProviderKind kind, const QString& field);

} // namespace OCRConfigStore
