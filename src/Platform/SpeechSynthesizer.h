#pragma once

#include <QString>

#include <memory>

// Reads text aloud with the system's default voice.
class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;

    // False when no speech engine could be loaded; speaking then does nothing.
    virtual bool isAvailable() const = 0;
    virtual bool isSpeaking() const = 0;
    // Stops at once, mid-word.
    virtual void stop() = 0;
    virtual void speak(const QString& text) = 0;

    // A synthesizer of its own for the caller: the system's engine. Main
    // thread only.
    static std::unique_ptr<SpeechSynthesizer> make();
};
