#pragma once

#include "Platform/SpeechSynthesizer.h"

#include <QStringList>

// Records what it was asked to say; "speaking" lasts until the next stop().
class FakeSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit FakeSpeechSynthesizer(bool available = true)
        : available_(available)
    {
    }

    bool isAvailable() const override { return available_; }
    bool isSpeaking() const override { return speaking_; }
    void stop() override
    {
        if (speaking_) {
            ++stops_;
        }
        speaking_ = false;
    }
    void speak(const QString& text) override
    {
        if (!available_) {
            return;
        }
        spoken_.append(text);
        speaking_ = true;
    }

    const QStringList& spoken() const { return spoken_; }
    // Times a running utterance was cut off.
    int stops() const { return stops_; }

private:
    bool available_;
    bool speaking_ = false;
    int stops_ = 0;
    QStringList spoken_;
};
