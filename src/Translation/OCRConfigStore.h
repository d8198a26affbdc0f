#pragma once

#include "Translation/OCRProviderConfig.h"

// The stored settings of the text recognition providers: "ocr.<kind>.config"
// in the user defaults, the two secrets in the keychain.
namespace OCRConfigStore {

// The settings alone, without reaching the keychain: secrets are there only
// when an earlier version left them in the settings file.
OCRProviderConfig loadStored(OCRProviderKind kind);
// Keychain (off the main thread: it may be slow to answer). Never fails:
// unreadable stored data gives the default configuration. Secrets an
// earlier version kept in the settings file move to the keychain.
OCRProviderConfig load(OCRProviderKind kind);
// What a recognition with the kind sends, read right before it: nothing for
// the local engine (the keychain is not asked), else the settings with the
// secrets the kind sends. Keychain, for those that may exist: one that cannot
// be read throws OCRProviderError::keychain, so that no request goes out
// without it.
OCRProviderConfig loadForRecognition(OCRProviderKind kind);

// Keychain. False when a secret could not be stored in the keychain; the
// settings file never receives it instead. With secretsKnown false, a
// secret left empty keeps the stored one (the form had not shown it yet).
bool save(const OCRProviderConfig& config, OCRProviderKind kind, bool secretsKnown = true);

QString keychainAccount(OCRProviderKind kind, const QString& field);

} // namespace OCRConfigStore
