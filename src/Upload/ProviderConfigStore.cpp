/*
 * Keeps each provider's configuration in two places, plain fields as JSON in the user defaults and
 * secret fields in the keychain, and decides which provider an upload uses. A per-provider record
 * of the secrets last seen in the keychain lets isConfigured and what builds on it answer without
 * a keychain read. Loading and saving refresh that record, and readyForUpload does the real read
 * before an upload. Changes to providers are written first and announced afterwards, so a listener
 * reads the new state.
 */
#include "Upload/ProviderConfigStore.h"

#include "Platform/BackgroundDelivery.h"
#include "Platform/Keychain.h"
#include "Platform/MainThreadNotifications.h"
#include "Platform/UserDefaults.h"
#include "Upload/UploaderProtocol.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"
#include "Utilities/ProviderCredentials.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <set>

namespace ProviderConfigStore {

namespace {

const QString defaultKindKey = QStringLiteral("uploader.defaultKind");
const QString copyAsMarkdownKey = QStringLiteral("uploader.copyAsMarkdown");

// All or nothing: a single value that is not a string makes the whole configuration count as not
// stored.
std::optional<QMap<QString, QString>> storedFields(UploadProviderKind kind)
{
    const auto data = UserDefaults::standard().dataForKey(configKey(kind));
    if (!data) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    QMap<QString, QString> fields;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) {
            return std::nullopt;
        }
        fields.insert(it.key(), it.value().toString());
    }
    return fields;
}

void storeFields(UploadProviderKind kind, const QMap<QString, QString>& fields)
{
    QJsonObject object;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        object.insert(it.key(), it.value());
    }
    UserDefaults::standard().setData(configKey(kind), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void postChange()
{
    MainThreadNotifications::post(NotificationNames::uploadProvidersDidChange);
}

// The secret fields the keychain was last seen holding: the settings can then
// tell a complete provider without asking the keychain. Absent when nothing
// was recorded (the configuration of an earlier version).
QString keychainHoldsKey(UploadProviderKind kind)
{
    return QStringLiteral("uploader.") + rawValue(kind) + QStringLiteral(".keychainHolds");
}

bool keychainHolds(UploadProviderKind kind, const QString& field)
{
    const auto held = UserDefaults::standard().stringArrayForKey(keychainHoldsKey(kind));
    // With no record the answer is yes, so a configuration that was never read counts as complete
    // until a load finds out otherwise.
    return !held || held->contains(field);
}

// Records what the keychain holds of a field; true when that changes the
// answer of keychainHolds.
bool noteKeychainHolds(UploadProviderKind kind, const QString& field, bool holds)
{
    const auto recorded = UserDefaults::standard().stringArrayForKey(keychainHoldsKey(kind));
    const bool before = !recorded || recorded->contains(field);
    if (recorded && before == holds) {
        return false;
    }
    // Starting without a record means starting from all secret fields, which agrees with what
    // keychainHolds answered until now. With secrets A and B and no record, noting A as missing
    // stores just B and returns true; noting A as present stores both and returns false, as the
    // answer stays the same.
    QStringList held = recorded.value_or(UploadProviderKinds::secretKeys(kind));
    held.removeAll(field);
    if (holds) {
        held.append(field);
    }
    UserDefaults::standard().setStringList(keychainHoldsKey(kind), held);
    return before != holds;
}

} // namespace

QString configKey(UploadProviderKind kind)
{
    return QStringLiteral("uploader.") + rawValue(kind) + QStringLiteral(".config");
}

QString enabledKey(UploadProviderKind kind)
{
    return QStringLiteral("uploader.") + rawValue(kind) + QStringLiteral(".enabled");
}

QString keychainAccount(UploadProviderKind kind, const QString& field)
{
    return QStringLiteral("uploader.") + rawValue(kind) + u'.' + field;
}

std::optional<ProviderConfig> storedConfig(UploadProviderKind kind)
{
    const auto stored = storedFields(kind);
    if (!stored) {
        return std::nullopt;
    }
    return ProviderConfig { kind, *stored };
}

// Joins the stored fields with the secrets from the keychain. A secret still among the stored
// fields is passed along as well, and once it has been moved to the keychain it is dropped from
// the defaults. No stored configuration gives an empty result without asking the keychain.
Loaded loadChecked(UploadProviderKind kind)
{
    const auto stored = storedFields(kind);
    if (!stored) {
        return {};
    }
    Loaded loaded;
    ProviderConfig config { kind, *stored };
    QMap<QString, QString> remaining = *stored;
    bool moved = false;
    bool holdingsChanged = false;
    for (const QString& field : UploadProviderKinds::secretKeys(kind)) {
        const auto secret
            = ProviderCredentials::load(Keychain::shared(), keychainAccount(kind, field), stored->value(field));
        // One failed read does not end the loop, so the other secrets are still loaded and the
        // error is reported with them.
        loaded.keychainError = loaded.keychainError || secret.keychainError;
        // Only a read that worked says anything about the holdings. Recording a failed one would
        // mark a secret as gone while the keyring is merely locked.
        if (!secret.keychainError) {
            // The call stands on the left of || so that it runs for each field; the other way
            // round, the first change would stop the recording of later ones.
            holdingsChanged = noteKeychainHolds(kind, field, secret.inKeychain) || holdingsChanged;
        }
        if (secret.movedToKeychain) {
            remaining.remove(field);
            moved = true;
        }
        if (secret.value.isEmpty()) {
            config.fields.remove(field);
        } else {
            config.fields.insert(field, secret.value);
        }
    }
    // Written once, after the loop, and only without the fields that were reported as moved.
    if (moved) {
        storeFields(kind, remaining);
    }
    // Announced only when an answer of keychainHolds changed. Announcing every load would set off
    // a listener that loads in response again and again.
    if (holdingsChanged) {
        postChange();
    }
    loaded.config = std::move(config);
    return loaded;
}

// Drops the keychain error, so a secret that could not be read looks like one never set. Callers
// that must tell them apart use loadChecked.
std::optional<ProviderConfig> load(UploadProviderKind kind)
{
    return loadChecked(kind).config;
}

// Replaces the whole configuration of the kind: a field missing from config, or blank after
// trimming, is not kept. False means that at least one secret did not reach the keychain; the
// other fields are stored and announced all the same.
bool save(const ProviderConfig& config)
{
    QMap<QString, QString> fields;
    for (auto it = config.fields.begin(); it != config.fields.end(); ++it) {
        const QString value = it.value().trimmed();
        if (!value.isEmpty()) {
            fields.insert(it.key(), value);
        }
    }
    // Read before storeFields overwrites it, for the case below where a secret could not be saved.
    const QMap<QString, QString> previous = storedFields(config.kind).value_or(QMap<QString, QString>());
    bool allSaved = true;
    for (const QString& field : UploadProviderKinds::secretKeys(config.kind)) {
        // take() removes the secret from the map, so it does not go into the defaults with the
        // rest. A field that is absent yields an empty text, which is saved and recorded as not
        // held.
        const QString secret = fields.take(field);
        if (ProviderCredentials::save(Keychain::shared(), keychainAccount(config.kind, field), secret)) {
            noteKeychainHolds(config.kind, field, !secret.isEmpty());
        } else {
            allSaved = false;
            // What an earlier version left in the file stays, so nothing is lost.
            if (previous.contains(field)) {
                fields.insert(field, previous.value(field));
            }
        }
    }
    storeFields(config.kind, fields);
    postChange();
    return allSaved;
}

bool clear(UploadProviderKind kind)
{
    // The enabled flag and the choice of default provider are kept, so they apply again if the
    // kind is configured later.
    UserDefaults::standard().remove(configKey(kind));
    UserDefaults::standard().remove(keychainHoldsKey(kind));
    bool removed = true;
    for (const QString& field : UploadProviderKinds::secretKeys(kind)) {
        // The removal comes before &&, so the remaining secrets are still removed after one fails.
        removed = Keychain::shared().remove(keychainAccount(kind, field)) && removed;
    }
    postChange();
    return removed;
}

// Gives either the complete configuration or a message for the user. This reads the keychain,
// unlike isUsable, and can therefore refuse a kind that isUsable accepts.
std::variant<ProviderConfig, QString> readyForUpload(UploadProviderKind kind)
{
    const Loaded loaded = loadChecked(kind);
    if (!loaded.config) {
        return Localizer::string(QStringLiteral("uploadNoProvider"));
    }
    // A secret the keychain could not give is neither a missing field nor
    // one to go without (an optional header would be left off silently).
    const QStringList& secrets = UploadProviderKinds::secretKeys(kind);
    // An error alone does not refuse the upload: if every secret has a value all the same, it goes
    // on. If one is empty, nobody can say whether it was never set or just not readable, even for
    // an optional field.
    if (loaded.keychainError && std::any_of(secrets.begin(), secrets.end(), [&](const QString& field) {
            return !loaded.config->nonEmpty(field);
        })) {
        return Localizer::string(QStringLiteral("uploadKeychainUnavailable"));
    }
    if (const auto message = UploadProviderKinds::uploaderType(kind).validate(*loaded.config)) {
        return *message;
    }
    return *loaded.config;
}

std::variant<UploadTarget, QString> defaultReadyForUpload()
{
    // Holds the kinds that were refused and dropped out. Say the record claims a secret for A that
    // the keychain has lost: reading A corrects the record, A stops being usable, and the next
    // round may pick B. Should A come up again, its message is returned, which keeps the loop
    // finite.
    std::set<UploadProviderKind> tried;
    while (const auto kind = defaultUploadProviderKind()) {
        auto ready = readyForUpload(*kind);
        if (auto* config = std::get_if<ProviderConfig>(&ready)) {
            return UploadTarget { *kind, std::move(*config) };
        }
        // Still usable: the refusal stands (a locked keyring, a field the
        // uploader rejects). Otherwise the read found the secret gone.
        if (isUsable(*kind) || !tried.insert(*kind).second) {
            return std::get<QString>(ready);
        }
    }
    return Localizer::string(QStringLiteral("uploadNoProvider"));
}

// Hands the whole search to BackgroundDelivery, as it may read the keychain for several providers
// in turn.
void defaultReadyForUploadAsync(QObject* context, std::function<void(std::variant<UploadTarget, QString>)> handler)
{
    BackgroundDelivery::run<std::variant<UploadTarget, QString>>(
        context, [] { return defaultReadyForUpload(); }, std::move(handler));
}

// Answers from the defaults alone and so may be out of date about the keychain until the next
// load.
bool isConfigured(UploadProviderKind kind)
{
    auto stored = storedConfig(kind);
    if (!stored) {
        return false;
    }
    ProviderConfig& config = *stored;
    for (const QString& field : UploadProviderKinds::secretKeys(kind)) {
        // A required secret that is believed to be in the keychain gets some non-empty text, so
        // that validate does not report it as missing. Optional secrets are left empty, and the
        // filled copy goes no further than this function.
        if (UploadProviderKinds::requiredKeys(kind).contains(field) && config.trimmed(field).isEmpty()
            && keychainHolds(kind, field)) {
            config.fields.insert(field, QStringLiteral("keychain"));
        }
    }
    return !UploadProviderKinds::uploaderType(kind).validate(config);
}

bool isEnabled(UploadProviderKind kind)
{
    // An explicit choice wins, even over a complete configuration. Without one, a provider becomes
    // enabled as soon as it is configured.
    if (UserDefaults::standard().contains(enabledKey(kind))) {
        return UserDefaults::standard().boolForKey(enabledKey(kind));
    }
    return isConfigured(kind);
}

void setEnabled(bool enabled, UploadProviderKind kind)
{
    UserDefaults::standard().setBool(enabledKey(kind), enabled);
    postChange();
}

bool isUsable(UploadProviderKind kind)
{
    return isEnabled(kind) && isConfigured(kind);
}

std::vector<UploadProviderKind> usableKinds()
{
    std::vector<UploadProviderKind> kinds;
    for (const UploadProviderKind kind : allCases<UploadProviderKind>()) {
        if (isUsable(kind)) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

// Prefers the user's choice while it is usable, then the first usable kind in the order of
// allCases. An unusable choice is passed over but not erased, so it takes effect again once its
// provider is complete and enabled.
std::optional<UploadProviderKind> defaultUploadProviderKind()
{
    const auto stored = UserDefaults::standard().object(defaultKindKey);
    // A stored value of another type, or a name that matches no kind, is treated like no choice at
    // all.
    if (stored && std::holds_alternative<QString>(*stored)) {
        const auto kind = fromRawValue<UploadProviderKind>(std::get<QString>(*stored));
        if (kind && isUsable(*kind)) {
            return kind;
        }
    }
    const auto usable = usableKinds();
    if (usable.empty()) {
        return std::nullopt;
    }
    return usable.front();
}

void setDefaultUploadProviderKind(std::optional<UploadProviderKind> kind)
{
    // Nothing means no preference: the key is removed and the first usable kind becomes the
    // default.
    if (kind) {
        UserDefaults::standard().setString(defaultKindKey, rawValue(*kind));
    } else {
        UserDefaults::standard().remove(defaultKindKey);
    }
    postChange();
}

bool copyAsMarkdown()
{
    return UserDefaults::standard().boolForKey(copyAsMarkdownKey);
}

void setCopyAsMarkdown(bool value)
{
    // Unlike the setters for providers, this posts no change, so an open view does not learn of it
    // from here.
    UserDefaults::standard().setBool(copyAsMarkdownKey, value);
}

} // namespace ProviderConfigStore
