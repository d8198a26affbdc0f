/*
 * Keeps provider settings in two places: order, enabled flags and a JSON object per kind in the
 * user defaults, and the API keys in the keychain. A mark in the JSON object records whether a key
 * was stored, which lets usableKinds() judge providers without waiting for the keychain. Loading
 * also moves a key still found in the JSON object to the keychain and then rewrites the object.
 * The setters write first and post the change afterwards, so that observers read the new state.
 */
#include "Translation/TranslationConfigStore.h"

#include "Platform/Keychain.h"
#include "Platform/MainThreadNotifications.h"
#include "Platform/UserDefaults.h"
#include "Translation/TranslationServiceError.h"
#include "Utilities/NotificationNames.h"
#include "Utilities/ProviderCredentials.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kProviderOrder = QStringLiteral("translation.providerOrder");
const QString kApiKeyPlaceholder = QStringLiteral("{{apiKey}}");

QString enabledKey(TranslationProviderKind kind)
{
    return QStringLiteral("translation.") + rawValue(kind) + QStringLiteral(".enabled");
}

// The mark is stored as the text "1" or "0", not as a boolean, because storedObject() rejects an
// object with any member that is not a string.
const QString keyStoredMark = QStringLiteral("keyStored");

// Whether a key is held, judged without the keychain: one still in the file,
// or the mark save() leaves; a configuration saved before the mark existed
// is taken to hold one.
bool holdsKey(const QJsonObject& object)
{
    if (!object.value(QStringLiteral("apiKey")).toString().trimmed().isEmpty()) {
        return true;
    }
    return !object.contains(keyStoredMark) || object.value(keyStoredMark).toString() == QLatin1String("1");
}

// The stored object when every member is a text.
std::optional<QJsonObject> storedObject(TranslationProviderKind kind)
{
    const auto data = UserDefaults::standard().dataForKey(TranslationConfigStore::configKey(kind));
    if (!data) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // A single member of another type makes the whole configuration count as absent, so callers
    // can use toString() on what they get.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) {
            return std::nullopt;
        }
    }
    return object;
}

void postChange()
{
    MainThreadNotifications::post(NotificationNames::translationConfigDidChange);
}

// The system translation service does not exist on this platform.
bool isAvailable(TranslationProviderKind kind)
{
    return kind != TranslationProviderKind::apple;
}

} // namespace

namespace TranslationConfigStore {

QList<TranslationProviderKind> orderedKinds()
{
    QList<TranslationProviderKind> kinds;
    const QStringList stored = UserDefaults::standard().stringArrayForKey(kProviderOrder).value_or(QStringList());
    for (const QString& raw : stored) {
        // Unknown names, kinds unavailable here and repeats are dropped. A stored X, X, Y gives X,
        // Y and then the remaining kinds in their declared order, so a kind missing from the
        // stored order still appears.
        const auto kind = fromRawValue<TranslationProviderKind>(raw);
        if (kind && isAvailable(*kind) && !kinds.contains(*kind)) {
            kinds.append(*kind);
        }
    }
    for (const auto kind : allCases<TranslationProviderKind>()) {
        if (isAvailable(kind) && !kinds.contains(kind)) {
            kinds.append(kind);
        }
    }
    return kinds;
}

bool isEnabled(TranslationProviderKind kind)
{
    const auto value = UserDefaults::standard().object(enabledKey(kind));
    // A value that is missing or not a boolean means disabled.
    return value && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
}

void setEnabled(bool enabled, TranslationProviderKind kind)
{
    UserDefaults::standard().setBool(enabledKey(kind), enabled);
    postChange();
}

// The enabled flag, the configuration and the keychain account are all derived from the kind's raw
// value; changing that value or these patterns would leave saved settings unreachable.
QString configKey(TranslationProviderKind kind)
{
    return QStringLiteral("translation.") + rawValue(kind) + QStringLiteral(".config");
}

QString keychainAccount(TranslationProviderKind kind)
{
    return QStringLiteral("translation.") + rawValue(kind) + QStringLiteral(".apiKey");
}

TranslationConfig storedConfig(TranslationProviderKind kind)
{
    const QJsonObject object = storedObject(kind).value_or(QJsonObject());
    TranslationConfig config;
    config.model = object.value(QStringLiteral("model")).toString();
    config.endpoint = object.value(QStringLiteral("endpoint")).toString();
    config.apiKey = object.value(QStringLiteral("apiKey")).toString();
    return config;
}

bool saveKeepingUnknownKey(const TranslationConfig& config, TranslationProviderKind kind, bool keyKnown)
{
    TranslationConfig kept = config;
    // An empty key field means "remove the key" only when the form knew the stored key. Otherwise
    // the stored key is fetched first, because save() would take the empty text as the new value.
    if (!keyKnown && kept.apiKey.trimmed().isEmpty()) {
        kept.apiKey = load(kind).apiKey;
    }
    return save(kept, kind);
}

namespace {

// What a keychain error means to the caller: load() carries on with whatever value it got, while
// loadForRequest() throws when an error leaves it without a key.
enum class KeychainFailure { keepsFileValue, failsRequest };

TranslationConfig loadWithKey(TranslationProviderKind kind, KeychainFailure onFailure)
{
    std::optional<QJsonObject> object = storedObject(kind);
    // Without a readable configuration the result is empty and the keychain is not asked.
    if (!object) {
        return {};
    }
    TranslationConfig config;
    config.model = object->value(QStringLiteral("model")).toString();
    config.endpoint = object->value(QStringLiteral("endpoint")).toString();
    const QString fileKey = object->value(QStringLiteral("apiKey")).toString();
    // Requests skip the keychain when the mark says that no key was stored, so a provider that
    // works without a key does not fail because of a locked keychain. load() does not take this
    // shortcut.
    if (onFailure == KeychainFailure::failsRequest && (!isAvailable(kind) || !holdsKey(*object))) {
        config.apiKey = fileKey;
        return config;
    }
    const auto apiKey
        = ProviderCredentials::load(Keychain::shared(), TranslationConfigStore::keychainAccount(kind), fileKey);
    // A key that was stored is never taken as missing: the request would go
    // out without it.
    if (onFailure == KeychainFailure::failsRequest && apiKey.keychainError && apiKey.value.isEmpty()) {
        throw TranslationServiceError::keychainUnavailable();
    }
    config.apiKey = apiKey.value;
    // The key leaves the settings only once it has reached the keychain. The object is edited in
    // place, which preserves its other members, and no change is posted because the effective
    // configuration is the same.
    if (apiKey.movedToKeychain) {
        object->remove(QStringLiteral("apiKey"));
        object->insert(keyStoredMark, QStringLiteral("1"));
        UserDefaults::standard().setData(
            TranslationConfigStore::configKey(kind), QJsonDocument(*object).toJson(QJsonDocument::Compact));
    }
    return config;
}

} // namespace

TranslationConfig load(TranslationProviderKind kind)
{
    return loadWithKey(kind, KeychainFailure::keepsFileValue);
}

TranslationConfig loadForRequest(TranslationProviderKind kind)
{
    return loadWithKey(kind, KeychainFailure::failsRequest);
}

// The keychain comes first because the mark depends on its outcome: "1" needs both a successful
// save and a key that is not empty. The object is built anew, so members other than those set here
// are dropped.
bool save(const TranslationConfig& config, TranslationProviderKind kind)
{
    const QString apiKey = config.apiKey.trimmed();
    const bool keySaved = ProviderCredentials::save(Keychain::shared(), keychainAccount(kind), apiKey);
    QJsonObject object { { QStringLiteral("model"), config.model.trimmed() },
        { QStringLiteral("endpoint"), config.endpoint.trimmed() },
        { keyStoredMark, keySaved && !apiKey.isEmpty() ? QStringLiteral("1") : QStringLiteral("0") } };
    // A key the keychain refused keeps what the file already held for it (a
    // value of an earlier version), so that nothing is lost.
    const QString previousKey = storedObject(kind).value_or(QJsonObject()).value(QStringLiteral("apiKey")).toString();
    if (!keySaved && !previousKey.isEmpty()) {
        object.insert(QStringLiteral("apiKey"), previousKey);
    }
    UserDefaults::standard().setData(configKey(kind), QJsonDocument(object).toJson(QJsonDocument::Compact));
    postChange();
    return keySaved;
}

bool clear(TranslationProviderKind kind)
{
    // Saving an empty key removes the item. If that fails, the configuration stays too, so that
    // the key left behind still has its settings, and the caller can try again.
    const bool removed = ProviderCredentials::save(Keychain::shared(), keychainAccount(kind), QString());
    if (removed) {
        UserDefaults::standard().remove(configKey(kind));
    }
    postChange();
    return removed;
}

void setProviderOrder(const QList<TranslationProviderKind>& order)
{
    // Completes the order with the kinds left out and drops repeats, keeping the first place of
    // each. Unavailable kinds are stored as well; orderedKinds() filters them when reading.
    QList<TranslationProviderKind> kinds;
    for (const auto kind : order) {
        if (!kinds.contains(kind)) {
            kinds.append(kind);
        }
    }
    for (const auto kind : allCases<TranslationProviderKind>()) {
        if (!kinds.contains(kind)) {
            kinds.append(kind);
        }
    }
    QStringList raw;
    for (const auto kind : kinds) {
        raw.append(rawValue(kind));
    }
    UserDefaults::standard().setStringList(kProviderOrder, raw);
    postChange();
}

QList<TranslationProviderKind> usableKinds()
{
    QList<TranslationProviderKind> usable;
    for (const auto kind : orderedKinds()) {
        if (!isEnabled(kind)) {
            continue;
        }
        const QJsonObject object = storedObject(kind).value_or(QJsonObject());
        // The check for an empty object is needed because holdsKey() takes a missing mark as a
        // stored key, which would make a provider that was never configured look usable.
        const bool hasKey = !object.isEmpty() && holdsKey(object);
        const QString endpoint = object.value(QStringLiteral("endpoint")).toString().trimmed();
        bool canSucceed = true;
        if (kind == TranslationProviderKind::deeplx) {
            // An endpoint is required here, but a key only if the endpoint contains the {{apiKey}}
            // placeholder.
            canSucceed = !endpoint.isEmpty() && (!endpoint.contains(kApiKeyPlaceholder) || hasKey);
        } else {
            // The other kinds need a key. A custom provider needs an endpoint as well, since
            // defaultEndpoint() has none for it: a key alone is enough for openai but not for
            // custom.
            canSucceed = hasKey && (kind != TranslationProviderKind::custom || !endpoint.isEmpty());
        }
        if (canSucceed) {
            usable.append(kind);
        }
    }
    return usable;
}

} // namespace TranslationConfigStore
