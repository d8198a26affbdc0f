/*
 * Fills a table of functions that ties the panel to the real recognition, translation, dictionary,
 * speech and input code. The stored provider configuration is asked for when a stream or a lookup
 * runs, not when the table is built. The monitor pointer is the one thing the table carries from
 * its making, and just the button watch uses it.
 */
#include "Translation/Panel/OCRTranslatePanelServices.h"

#include "Translation/OCRService.h"
#include "Translation/TranslationConfigStore.h"
#include "Translation/TranslationDirectionResolver.h"
#include "Translation/TranslationService.h"

#include <QCursor>

OCRTranslatePanelServices OCRTranslatePanelServices::live(GlobalInputMonitor* inputMonitor)
{
    OCRTranslatePanelServices services;
    services.recognize = [](const QImage& image, const CancellationToken& token) {
        return OCRService::recognizeWithSelectedProvider(image, token);
    };
    services.usableKinds = [] { return TranslationConfigStore::usableKinds(); };
    // The session provider is captured as a bare pointer and used inside the stream's function, so
    // it has to outlive that work and not merely this call.
    services.streamTranslation = [](const QString& text, TranslationLanguage target, TranslationProviderKind kind,
                                     AppleTranslationSessionProviding* apple) {
        // The key comes from the keyring, which may be slow to answer: it is
        // read on the stream's own thread.
        return std::make_unique<TranslationStream>(
            [text, target, kind, apple](const TranslationStream::Yield& yield, const CancellationToken& token) {
                const auto stream = TranslationService::streamTranslation(
                    text, target, kind, TranslationConfigStore::loadForRequest(kind), apple);
                // Passes each chunk on as it arrives and ends when next gives no value.
                while (const auto chunk = stream->next(token)) {
                    yield(*chunk);
                }
            });
    };
    services.lookUpDictionaryEntry = [](const QString& word, TranslationLanguage target, TranslationProviderKind kind,
                                         const CancellationToken& token) {
        return TranslationService::lookUpDictionaryEntry(
            word, target, kind, TranslationConfigStore::loadForRequest(kind), token);
    };
    services.automaticTarget = [](const QString& text, TranslationLanguage preferred) {
        return TranslationDirectionResolver::automaticTarget(text, preferred);
    };
    services.makeSpeaker = [] { return SpeechSynthesizer::make(); };
    // With a null or unavailable monitor the result is a null subscription, and the handler is
    // never called.
    services.watchButtonPresses = [inputMonitor](std::function<void(QPointF)> handler) {
        std::unique_ptr<GlobalInputMonitor::Subscription> subscription;
        if (inputMonitor && inputMonitor->isAvailable()) {
            subscription = inputMonitor->addMonitor([handler](const GlobalInputMonitor::Event& event) {
                // Buttons 4 and up are the wheel: scrolling elsewhere is no click.
                if (event.kind == GlobalInputMonitor::Event::Kind::buttonDown && event.button >= 1
                    && event.button <= 3) {
                    // The position is read while the event is handled; it is not taken from the
                    // event.
                    handler(QCursor::pos());
                }
            });
        }
        return subscription;
    };
    return services;
}
