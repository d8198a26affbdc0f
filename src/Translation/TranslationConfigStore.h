#pragma once

#include "Translation/TranslationConfig.h"

#include <QList>

// The stored translation settings: provider order, enabled flags and
// configurations in the user defaults, each provider's API key in the
// keychain. Setters post the translation change notification.
namespace TranslationConfigStore {

// Every kind once, stored order first; no system translation on this platform.
QList<TranslationProviderKind> orderedKinds();
bool isEnabled(TranslationProviderKind kind);
void setEnabled(bool enabled, TranslationProviderKind kind);
QString configKey(TranslationProviderKind kind);
QString keychainAccount(TranslationProviderKind kind);
// The settings alone, without reaching the keychain: the key is there only
// when an earlier version left it in the settings file.
TranslationConfig storedConfig(TranslationProviderKind kind);
// Keychain (off the main thread: it may be slow to answer). Never fails; a
// key an earlier version kept in the settings file moves to the keychain.
TranslationConfig load(TranslationProviderKind kind);
// What a request of the kind sends, read right before it. Keychain, only when
// the settings say a key was stored: one that cannot be read throws
// TranslationServiceError::keychainUnavailable, so that no request goes out
// without it.
TranslationConfig loadForRequest(TranslationProviderKind kind);
// Keychain. What load gives, except that a key the settings form left empty
// while the stored one was not known yet stays as stored.
bool saveKeepingUnknownKey(const TranslationConfig& config, TranslationProviderKind kind, bool keyKnown);
// Keychain. False when the key could not be stored in the keychain; the
// settings file never receives it instead.
bool save(const TranslationConfig& config, TranslationProviderKind kind);
// Keychain. Removes the configuration and its key (the settings pane's
// Clear). False when the keychain item could not be removed.
bool clear(TranslationProviderKind kind);
void setProviderOrder(const QList<TranslationProviderKind>& order);
// The enabled kinds that can succeed, in orderedKinds() order. Reads the
// settings alone (the keychain may be slow to answer): a key is taken as held
// when the last save stored one.
QList<TranslationProviderKind> usableKinds();

} // namespace TranslationConfigStore
