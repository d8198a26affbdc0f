#include "Translation/Panel/OCRTranslatePanelServices.h"

#include "Translation/OCRConfigStore.h"
#include "Translation/OCRService.h"
#include "Translation/TranslationConfigStore.h"
#include "Translation/TranslationDirectionResolver.h"
#include "Translation/TranslationService.h"
#include "Utilities/Defaults.h"

OCRTranslatePanelServices OCRTranslatePanelServices::live()
{
    OCRTranslatePanelServices services;
    services.recognize = [](const QImage& image, const CancellationToken& token) {
        const OCRProviderKind kind = Defaults::ocrProviderKind();
        return OCRService::recognizeResult(image, kind, OCRConfigStore::load(kind), token);
    };
    services.usableKinds = [] { return TranslationConfigStore::usableKinds(); };
    services.streamTranslation = [](const QString& text, TranslationLanguage target, TranslationProviderKind kind,
                                     AppleTranslationSessionProviding* apple) {
        return TranslationService::streamTranslation(text, target, kind, TranslationConfigStore::load(kind), apple);
    };
    services.lookUpDictionaryEntry = [](const QString& word, TranslationLanguage target, TranslationProviderKind kind,
                                         const CancellationToken& token) {
        return TranslationService::lookUpDictionaryEntry(word, target, kind, TranslationConfigStore::load(kind), token);
    };
    services.automaticTarget = [](const QString& text, TranslationLanguage preferred) {
        return TranslationDirectionResolver::automaticTarget(text, preferred);
    };
    services.makeSpeaker = [] { return SpeechSynthesizer::make(); };
    services.watchButtonPresses
        = [](std::function<void(QPointF)>) { return std::unique_ptr<GlobalButtonPressWatch>(); };
    return services;
}
