/*
 * Decides which endpoint and model a provider uses: the user's trimmed entry when there is one,
 * else the default of its kind. Some kinds have no default, so a resolved value can still be empty
 * and callers have to allow for that.
 */
#include "Translation/TranslationConfig.h"

#include "Translation/DefaultEndpoints.h"

// An endpoint of blanks alone counts as unset, so for openai it resolves to
// DefaultEndpoints::openAIChat.
QString TranslationConfig::resolvedEndpoint(TranslationProviderKind kind) const
{
    const QString trimmed = endpoint.trimmed();
    return trimmed.isEmpty() ? defaultEndpoint(kind) : trimmed;
}

QString TranslationConfig::resolvedModel(TranslationProviderKind kind) const
{
    const QString trimmed = model.trimmed();
    return trimmed.isEmpty() ? defaultModel(kind) : trimmed;
}

// DeepLX-style endpoints are run by their users: there is no public default,
// and the provider is usable only once an endpoint is entered.
QString TranslationConfig::defaultEndpoint(TranslationProviderKind kind)
{
    // Without a default label the compiler can warn when a new kind is not handled here.
    switch (kind) {
    case TranslationProviderKind::openai:
        return DefaultEndpoints::openAIChat;
    case TranslationProviderKind::deepseek:
        return DefaultEndpoints::deepSeekChat;
    case TranslationProviderKind::deepl:
        return DefaultEndpoints::deepLPaid;
    case TranslationProviderKind::claude:
        return DefaultEndpoints::claudeMessages;
    case TranslationProviderKind::apple:
    case TranslationProviderKind::deeplx:
    case TranslationProviderKind::custom:
        return {};
    }
    return {};
}

QString TranslationConfig::defaultModel(TranslationProviderKind kind)
{
    switch (kind) {
    case TranslationProviderKind::openai:
        return QStringLiteral("gpt-4o-mini");
    case TranslationProviderKind::deepseek:
        return QStringLiteral("deepseek-v4-flash");
    case TranslationProviderKind::claude:
        return QStringLiteral("claude-3-5-haiku-latest");
    // Kinds without a default model get an empty text, so their model comes from the settings
    // alone.
    default:
        return {};
    }
}
