/*
 * Adapts QTextToSpeech to the SpeechSynthesizer interface, behind a pointer that stays null
 * without an engine.
 */
#pragma once

#include "Platform/SpeechSynthesizer.h"

#include <memory>

class QTextToSpeech;

// Qt's text-to-speech with its default engine and voice.
class QtSpeechSynthesizer final : public SpeechSynthesizer {
public:
    QtSpeechSynthesizer();
    // Defined in the .cpp, since deleting speech_ needs the complete QTextToSpeech.
    ~QtSpeechSynthesizer() override;

    bool isAvailable() const override;
    bool isSpeaking() const override;
    void stop() override;
    void speak(const QString& text) override;

private:
    std::unique_ptr<QTextToSpeech> speech_;
};
