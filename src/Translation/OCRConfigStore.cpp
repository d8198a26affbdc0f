#include "Translation/OCRConfigStore.h"

#include "Platform/Keychain.h"
#include "Platform/UserDefaults.h"
#include "Translation/OCRProviderError.h"
#include "Translation/OCRProviderKindInfo.h"
#include "Utilities/ProviderCredentials.h"
#include "Utilities/RawValueEnum.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kApiKey = QStringLiteral("apiKey");
const QString kSecretKey = QStringLiteral("secretKey");

QString key(OCRProviderKind kind)
{
    return QStringLiteral("ocr.") + rawValue(kind) + QStringLiteral(".config");
}

// Beside the five fields, the file says which secrets the last save put in
// the keychain ("1") or left empty ("0"), so that a recognition asks the
// keychain only for secrets that exist.
QString storedMark(const QString& field)
{
    return field + QStringLiteral("Stored");
}

QJsonObject storedObject(OCRProviderKind kind)
{
    const auto data = UserDefaults::standard().dataForKey(key(kind));
    return data ? QJsonDocument::fromJson(*data).object() : QJsonObject();
}

std::optional<OCRProviderConfig> storedConfig(OCRProviderKind kind)
{
    const auto data = UserDefaults::standard().dataForKey(key(kind));
    return data ? OCRProviderConfig::decoded(*data) : std::nullopt;
}

// Whether the keychain may hold the field: the kind was set up, and its last
// save stored the field there or predates the marks.
bool mayBeInKeychain(OCRProviderKind kind, const QJsonObject& object, const QString& field)
{
    return UserDefaults::standard().contains(key(kind))
        && object.value(storedMark(field)).toString() != QLatin1String("0");
}

struct Marks {
    std::optional<bool> apiKey;
    std::optional<bool> secretKey;
};

Marks marksOf(const QJsonObject& object)
{
    const auto read = [&](const QString& field) -> std::optional<bool> {
        const QJsonValue value = object.value(storedMark(field));
        return value.isString() ? std::optional(value.toString() == QLatin1String("1")) : std::nullopt;
    };
    return { read(kApiKey), read(kSecretKey) };
}

void store(const OCRProviderConfig& config, OCRProviderKind kind, const Marks& marks)
{
    // The five fields keep their order; the marks follow them.
    QByteArray data = config.encoded();
    data.chop(1);
    const auto append = [&](const QString& field, std::optional<bool> held) {
        if (held) {
            data += ",\"" + storedMark(field).toLatin1() + "\":\"" + (*held ? "1" : "0") + '"';
        }
    };
    append(kApiKey, marks.apiKey);
    append(kSecretKey, marks.secretKey);
    data += '}';
    UserDefaults::standard().setData(key(kind), data);
}

// The secret fields a recognition of the kind sends.
QStringList secretsSentBy(OCRProviderKind kind)
{
    if (kind == OCRProviderKind::apple) {
        return {};
    }
    return OCRProviderKindInfo::needsSecret(kind) ? QStringList { kApiKey, kSecretKey } : QStringList { kApiKey };
}

QString& secretField(OCRProviderConfig& config, const QString& field)
{
    return field == kApiKey ? config.apiKey : config.secretKey;
}

std::optional<bool>& markOf(Marks& marks, const QString& field)
{
    return field == kApiKey ? marks.apiKey : marks.secretKey;
}

enum class KeychainFailure { keepsFileValue, failsRecognition };

// The stored configuration with the given secrets from the keychain; a
// secret still in the file moves into the keychain.
OCRProviderConfig loadWithSecrets(OCRProviderKind kind, const QStringList& fields, KeychainFailure onFailure)
{
    const std::optional<OCRProviderConfig> stored = storedConfig(kind);
    const QJsonObject object = storedObject(kind);
    OCRProviderConfig config = stored.value_or(OCRProviderConfig());
    OCRProviderConfig remaining = stored.value_or(OCRProviderConfig());
    Marks marks = marksOf(object);
    bool moved = false;
    for (const QString& field : fields) {
        QString& value = secretField(config, field);
        if (onFailure == KeychainFailure::failsRecognition && value.isEmpty()
            && !mayBeInKeychain(kind, object, field)) {
            continue;
        }
        const auto loaded
            = ProviderCredentials::load(Keychain::shared(), OCRConfigStore::keychainAccount(kind, field), value);
        // A secret that may exist is never taken as missing: the request
        // would go out without it.
        if (onFailure == KeychainFailure::failsRecognition && loaded.keychainError && loaded.value.isEmpty()) {
            throw OCRProviderError::keychain();
        }
        if (loaded.movedToKeychain) {
            moved = true;
            secretField(remaining, field).clear();
            markOf(marks, field) = true;
        }
        value = loaded.value;
    }
    if (stored && moved) {
        store(remaining, kind, marks);
    }
    return config.normalized();
}

} // namespace

namespace OCRConfigStore {

QString keychainAccount(OCRProviderKind kind, const QString& field)
{
    return QStringLiteral("ocr.") + rawValue(kind) + QLatin1Char('.') + field;
}

OCRProviderConfig loadStored(OCRProviderKind kind)
{
    return storedConfig(kind).value_or(OCRProviderConfig()).normalized();
}

OCRProviderConfig load(OCRProviderKind kind)
{
    return loadWithSecrets(kind, { kApiKey, kSecretKey }, KeychainFailure::keepsFileValue);
}

OCRProviderConfig loadForRecognition(OCRProviderKind kind)
{
    // Local recognition uses no configuration: the keychain is not asked.
    if (kind == OCRProviderKind::apple) {
        return OCRProviderConfig();
    }
    return loadWithSecrets(kind, secretsSentBy(kind), KeychainFailure::failsRecognition);
}

bool save(const OCRProviderConfig& config, OCRProviderKind kind, bool secretsKnown)
{
    OCRProviderConfig normalized = config.normalized();
    if (!secretsKnown && (normalized.apiKey.isEmpty() || normalized.secretKey.isEmpty())) {
        const OCRProviderConfig stored = load(kind);
        normalized.apiKey = normalized.apiKey.isEmpty() ? stored.apiKey : normalized.apiKey;
        normalized.secretKey = normalized.secretKey.isEmpty() ? stored.secretKey : normalized.secretKey;
    }
    const bool apiKeySaved
        = ProviderCredentials::save(Keychain::shared(), keychainAccount(kind, kApiKey), normalized.apiKey);
    const bool secretKeySaved
        = ProviderCredentials::save(Keychain::shared(), keychainAccount(kind, kSecretKey), normalized.secretKey);
    // A secret the keychain refused keeps whatever the file already held for
    // it (a value of an earlier version, and what it said of the keychain),
    // so that nothing is lost.
    const OCRProviderConfig previous = storedConfig(kind).value_or(OCRProviderConfig());
    const Marks previousMarks = marksOf(storedObject(kind));
    OCRProviderConfig written = normalized;
    written.apiKey = apiKeySaved ? QString() : previous.apiKey;
    written.secretKey = secretKeySaved ? QString() : previous.secretKey;
    const Marks marks { apiKeySaved ? std::optional(!normalized.apiKey.isEmpty()) : previousMarks.apiKey,
        secretKeySaved ? std::optional(!normalized.secretKey.isEmpty()) : previousMarks.secretKey };
    store(written, kind, marks);
    return apiKeySaved && secretKeySaved;
}

} // namespace OCRConfigStore
