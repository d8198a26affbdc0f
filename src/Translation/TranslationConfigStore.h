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
// Never fails; a key an earlier version kept in the settings file moves to
// the keychain.
TranslationConfig load(TranslationProviderKind kind);
// False when the key could not be stored in the keychain; the settings file
// never receives it instead.
bool save(const TranslationConfig& config, TranslationProviderKind kind);
// Removes the configuration and its key (the settings pane's Clear). False
// when the keychain item could not be removed.
bool clear(TranslationProviderKind kind);
void setProviderOrder(const QList<TranslationProviderKind>& order);
// The enabled kinds that can succeed, in orderedKinds() order.
QList<TranslationProviderKind> usableKinds();

} // namespace TranslationConfigStore
