#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/GlobalInputMonitor.h"
#include "Platform/SpeechSynthesizer.h"
#include "Translation/DictionaryEntry.h"
#include "Translation/RecognizedText.h"
#include "Translation/TranslationProviderKind.h"
#include "Translation/TranslationStream.h"
#include "Utilities/TranslationLanguage.h"

#include <QImage>
#include <QList>
#include <QPointF>

#include <functional>
#include <memory>

class AppleTranslationSessionProviding;

// What the panel asks of the world: recognition, translation, the
// dictionary, the automatic target, speech and desktop-wide clicks. The
// live set uses the stored settings and the real services; tests hand in
// their own. Every function but the watch may be called off the main thread.
struct OCRTranslatePanelServices {
    // Recognises with the selected provider and its stored configuration.
    std::function<OCRResult(const QImage&, const CancellationToken&)> recognize;
    // The enabled providers that can succeed, in the user's order.
    std::function<QList<TranslationProviderKind>()> usableKinds;
    // A stream of one provider with its stored configuration.
    std::function<std::unique_ptr<TranslationStream>(
        const QString&, TranslationLanguage, TranslationProviderKind, AppleTranslationSessionProviding*)>
        streamTranslation;
    std::function<DictionaryEntry(
        const QString&, TranslationLanguage, TranslationProviderKind, const CancellationToken&)>
        lookUpDictionaryEntry;
    std::function<TranslationLanguage(const QString&, TranslationLanguage)> automaticTarget;
    std::function<std::unique_ptr<SpeechSynthesizer>()> makeSpeaker;
    // Calls the handler on the main thread with the global position (Qt's
    // coordinates) of every button press on the desktop; null when nothing
    // can watch.
    std::function<std::unique_ptr<GlobalInputMonitor::Subscription>(std::function<void(QPointF)>)> watchButtonPresses;

    // Clicks in other programs come from the monitor, which must outlive the
    // panels; without one only clicks in our own windows are seen.
    static OCRTranslatePanelServices live(GlobalInputMonitor* inputMonitor = nullptr);
};
