/*
 * Speaks through one QTextToSpeech, created only if Qt lists an engine. Without it the queries
 * answer false, and stop and speak do nothing. The state is read afresh each time, so an engine in
 * error also makes speak do nothing.
 */
#include "Platform/Speech/QtSpeechSynthesizer.h"

#include <QTextToSpeech>

QtSpeechSynthesizer::QtSpeechSynthesizer()
{
    if (!QTextToSpeech::availableEngines().isEmpty()) {
        speech_ = std::make_unique<QTextToSpeech>();
    }
}

QtSpeechSynthesizer::~QtSpeechSynthesizer() = default;

bool QtSpeechSynthesizer::isAvailable() const
{
    return speech_ && speech_->state() != QTextToSpeech::Error;
}

bool QtSpeechSynthesizer::isSpeaking() const
{
    // A paused voice counts as not speaking.
    return speech_ && speech_->state() == QTextToSpeech::Speaking;
}

void QtSpeechSynthesizer::stop()
{
    if (speech_) {
        speech_->stop(QTextToSpeech::BoundaryHint::Immediate);
    }
}

void QtSpeechSynthesizer::speak(const QString& text)
{
    if (isAvailable()) {
        speech_->say(text);
    }
}

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::make()
{
    return std::make_unique<QtSpeechSynthesizer>();
}
