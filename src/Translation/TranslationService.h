#pragma once

#include "Platform/HttpSession.h"
#include "Translation/TranslationRequests.h"
#include "Translation/DictionaryEntry.h"
#include "Translation/TranslationConfig.h"
#include "Translation/TranslationStream.h"
#include "Utilities/TranslationLanguage.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

class AppleTranslationSessionProviding;

// Translation through every kind of provider, as a stream of text chunks;
// dictionary lookups and the provider test of the settings.
class TranslationService {
public:
    TranslationService() = delete;

    // Returns at once; errors end the stream (TranslationServiceError,
    // NetworkError, CancellationError).
    static std::unique_ptr<TranslationStream> streamTranslation(const QString& text, TranslationLanguage target,
        TranslationProviderKind kind, const TranslationConfig& config, AppleTranslationSessionProviding* appleProvider);

    // Blocks the calling thread until the whole answer is in. Throws badResponse
    // at once for the kinds without a chat model.
    static DictionaryEntry lookUpDictionaryEntry(const QString& word, TranslationLanguage target,
        TranslationProviderKind kind, const TranslationConfig& config,
        const CancellationToken& token = CancellationToken());

    // Null when the provider answered "hello" with visible text, else the reason.
    static std::exception_ptr verify(TranslationProviderKind kind, const TranslationConfig& config);

    // The chat request: a missing key or unusable endpoint throws before any
    // network activity.
    static HttpRequest buildRequest(
        const QString& text, const QString& system, TranslationProviderKind kind, const TranslationConfig& config);
    // The text of one event's data, or nothing.
    static std::optional<QString> parseOpenAIContent(const QByteArray& data);
    static std::optional<QString> parseClaudeDelta(const QByteArray& data);
    // A chat completion as server-sent events; it fails once the service sent
    // nothing for idleTimeoutMs.
    static std::unique_ptr<TranslationStream> streamChat(const QString& text, const QString& system,
        TranslationProviderKind kind, const TranslationConfig& config,
        int idleTimeoutMs = TranslationRequests::idleTimeoutMs);

    // The system text of a translation into the target.
    static QString systemPrompt(TranslationLanguage target);
    // The system text of a dictionary lookup explained in the target.
    static QString dictionarySystemPrompt(TranslationLanguage target);
    // Never fails: an answer that is no JSON object of texts becomes the
    // definition of an entry for the fallback word.
    static DictionaryEntry parseDictionaryEntry(const QString& answer, const QString& fallbackWord);
};
