#include "support/panel/FakePanelServices.h"

OCRTranslatePanelServices FakePanelServices::services()
{
    OCRTranslatePanelServices s;
    s.recognize = [this](const QImage&, const CancellationToken&) {
        std::lock_guard lock(mutex_);
        ++recognitions_;
        if (recognitionError) {
            std::rethrow_exception(recognitionError);
        }
        return result;
    };
    s.usableKinds = [this] { return kinds; };
    s.streamTranslation = [this](const QString& text, TranslationLanguage target, TranslationProviderKind kind,
                              AppleTranslationSessionProviding*) {
        auto stream = std::make_shared<Stream>();
        stream->text = text;
        stream->target = target;
        stream->kind = kind;
        streams.append(stream);
        return std::make_unique<TranslationStream>(
            [stream](const TranslationStream::Yield& yield, const CancellationToken& token) {
                std::unique_lock lock(stream->mutex);
                CancellationHandlerScope wake(token, [stream] {
                    std::lock_guard inner(stream->mutex);
                    stream->cancelled = true;
                    stream->changed.notify_all();
                });
                qsizetype sent = 0;
                while (true) {
                    stream->changed.wait(lock, [&] {
                        return stream->cancelled || stream->done || stream->error || sent < stream->chunks.size();
                    });
                    while (sent < stream->chunks.size()) {
                        const QString chunk = stream->chunks[sent++];
                        lock.unlock();
                        yield(chunk);
                        lock.lock();
                    }
                    if (stream->cancelled) {
                        return;
                    }
                    if (stream->error) {
                        std::rethrow_exception(stream->error);
                    }
                    if (stream->done) {
                        return;
                    }
                }
            });
    };
    s.lookUpDictionaryEntry = [this](const QString& word, TranslationLanguage target, TranslationProviderKind kind,
                                  const CancellationToken&) {
        std::lock_guard lock(mutex_);
        lookups.append({ word, target, kind });
        if (dictionaryError) {
            std::rethrow_exception(dictionaryError);
        }
        return entry;
    };
    s.automaticTarget
        = [this](const QString&, TranslationLanguage preferred) { return automaticTarget.value_or(preferred); };
    s.makeSpeaker = [this] {
        auto speaker = std::make_unique<FakeSpeechSynthesizer>(speechAvailable);
        speakers.append(speaker.get());
        return speaker;
    };
    s.watchButtonPresses
        = [](std::function<void(QPointF)>) { return std::unique_ptr<GlobalInputMonitor::Subscription>(); };
    return s;
}
