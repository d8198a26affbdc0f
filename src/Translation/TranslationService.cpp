/*
 * Routes a translation to the Apple session, a direct API or a chat model, and presents all three
 * as a TranslationStream. Dictionary lookup and the provider test are built on the same streams
 * and read them to the end or to the first useful chunk.
 */
#include "Translation/TranslationService.h"

#include "Translation/AppleTranslationSessionProviding.h"
#include "Translation/DirectTranslationProviders.h"
#include "Translation/TranslationServiceError.h"

std::unique_ptr<TranslationStream> TranslationService::streamTranslation(const QString& text,
    TranslationLanguage target, TranslationProviderKind kind, const TranslationConfig& config,
    AppleTranslationSessionProviding* appleProvider)
{
    if (kind == TranslationProviderKind::apple) {
        if (!appleProvider) {
            return TranslationStream::failed(
                std::make_exception_ptr(TranslationServiceError::appleTranslationUnavailable()));
        }
        // The text is captured by value but the provider as a bare pointer, used on the background
        // thread. Destroying the stream cancels the producer without waiting for it, so the
        // provider has to outlive the producer's run.
        return std::make_unique<TranslationStream>(
            [text, target, appleProvider](const TranslationStream::Yield& yield, const CancellationToken& token) {
                const QString translated = appleProvider->translate(text, target, token);
                if (!translated.isEmpty()) {
                    yield(translated);
                }
            });
    }
    if (isDirectTranslationAPI(kind)) {
        return std::make_unique<TranslationStream>(
            [text, target, kind, config](const TranslationStream::Yield& yield, const CancellationToken& token) {
                // Apple has already returned above, so DeepLX is the only other direct kind left.
                const QString translated = kind == TranslationProviderKind::deepl
                    ? DeepLTranslationProvider::translate(text, target, config, token)
                    : DeepLXTranslationProvider::translate(text, target, config, token);
                if (!translated.isEmpty()) {
                    yield(translated);
                }
            });
    }
    return streamChat(text, systemPrompt(target), kind, config);
}

DictionaryEntry TranslationService::lookUpDictionaryEntry(const QString& word, TranslationLanguage target,
    TranslationProviderKind kind, const TranslationConfig& config, const CancellationToken& token)
{
    if (isDirectTranslationAPI(kind)) {
        throw TranslationServiceError::badResponse();
    }
    const auto stream = streamChat(QStringLiteral("Word: ") + word, dictionarySystemPrompt(target), kind, config);
    QString answer;
    // next rethrows the stream's error, so an answer broken off by a failure is never parsed as an
    // entry.
    while (const auto chunk = stream->next(token)) {
        answer += *chunk;
    }
    return parseDictionaryEntry(answer, word);
}

std::exception_ptr TranslationService::verify(TranslationProviderKind kind, const TranslationConfig& config)
{
    // With no Apple provider passed, testing that kind yields appleTranslationUnavailable.
    const auto stream = streamTranslation(QStringLiteral("hello"), TranslationLanguage::chinese, kind, config, nullptr);
    try {
        while (const auto chunk = stream->next()) {
            // One visible chunk is enough; returning then destroys the stream, which cancels the
            // rest of the reply.
            if (!chunk->trimmed().isEmpty()) {
                return nullptr;
            }
        }
        return std::make_exception_ptr(TranslationServiceError::badResponse());
    } catch (...) {
        return std::current_exception();
    }
}
