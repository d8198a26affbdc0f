#include "Translation/OCRConfigStore.h"

#include "Platform/Keychain.h"
#include "Platform/UserDefaults.h"
#include "Utilities/ProviderCredentials.h"
#include "Utilities/RawValueEnum.h"

namespace {

QString key(OCRProviderKind kind)
{
    return QStringLiteral("ocr.") + rawValue(kind) + QStringLiteral(".config");
}

std::optional<OCRProviderConfig> storedConfig(OCRProviderKind kind)
{
    const auto data = UserDefaults::standard().dataForKey(key(kind));
    return data ? OCRProviderConfig::decoded(*data) : std::nullopt;
}

void store(const OCRProviderConfig& config, OCRProviderKind kind)
{
    UserDefaults::standard().setData(key(kind), config.encoded());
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
    const std::optional<OCRProviderConfig> stored = storedConfig(kind);
    OCRProviderConfig config = stored.value_or(OCRProviderConfig());
    const auto apiKey
        = ProviderCredentials::load(Keychain::shared(), keychainAccount(kind, QStringLiteral("apiKey")), config.apiKey);
    const auto secretKey = ProviderCredentials::load(
        Keychain::shared(), keychainAccount(kind, QStringLiteral("secretKey")), config.secretKey);
    if (stored && (apiKey.movedToKeychain || secretKey.movedToKeychain)) {
        OCRProviderConfig remaining = *stored;
        if (apiKey.movedToKeychain) {
            remaining.apiKey.clear();
        }
        if (secretKey.movedToKeychain) {
            remaining.secretKey.clear();
        }
        store(remaining, kind);
    }
    config.apiKey = apiKey.value;
    config.secretKey = secretKey.value;
    return config.normalized();
}

bool save(const OCRProviderConfig& config, OCRProviderKind kind, bool secretsKnown)
{
    OCRProviderConfig normalized = config.normalized();
    if (!secretsKnown && (normalized.apiKey.isEmpty() || normalized.secretKey.isEmpty())) {
        const OCRProviderConfig stored = load(kind);
        normalized.apiKey = normalized.apiKey.isEmpty() ? stored.apiKey : normalized.apiKey;
        normalized.secretKey = normalized.secretKey.isEmpty() ? stored.secretKey : normalized.secretKey;
    }
    const bool apiKeySaved = ProviderCredentials::save(
        Keychain::shared(), keychainAccount(kind, QStringLiteral("apiKey")), normalized.apiKey);
    const bool secretKeySaved = ProviderCredentials::save(
        Keychain::shared(), keychainAccount(kind, QStringLiteral("secretKey")), normalized.secretKey);
    // A secret the keychain refused keeps whatever the file already held for
    // it (a value of an earlier version), so that nothing is lost.
    const OCRProviderConfig previous = storedConfig(kind).value_or(OCRProviderConfig());
    OCRProviderConfig written = normalized;
    written.apiKey = apiKeySaved ? QString() : previous.apiKey;
    written.secretKey = secretKeySaved ? QString() : previous.secretKey;
    store(written, kind);
    return apiKeySaved && secretKeySaved;
}

} // namespace OCRConfigStore
