/*
 * Builds a set of panel services answered from the fake's own fields. Recognition, dictionary
 * lookups and the automatic target go through whileAlive, which makes sure that the fake still
 * exists for the length of the call. Each translation gets a Stream of its own, listed in
 * `streams`, and its reader waits there for chunks, an error, the end or cancellation.
 */
#include "support/panel/FakePanelServices.h"

#include "Platform/CancellationError.h"

FakePanelServices::FakePanelServices()
    : liveness_(std::make_shared<Liveness>())
{
    liveness_->fake = this;
}

FakePanelServices::~FakePanelServices()
{
    // Waits for a whileAlive call in progress to finish; calls that come later find null and throw
    // CancellationError.
    std::lock_guard lock(liveness_->mutex);
    liveness_->fake = nullptr;
}

template <class F> auto FakePanelServices::whileAlive(const std::shared_ptr<Liveness>& liveness, F call)
{
    // Held for the whole call, not just the check, so the fake cannot be destroyed while the call
    // uses it.
    std::lock_guard lock(liveness->mutex);
    if (!liveness->fake) {
        throw CancellationError();
    }
    return call(*liveness->fake);
}

OCRTranslatePanelServices FakePanelServices::services()
{
    OCRTranslatePanelServices s;
    // Captures the shared liveness rather than the fake itself, so the function can still be
    // called after the fake is gone.
    s.recognize = [liveness = liveness_](const QImage&, const CancellationToken&) {
        return whileAlive(liveness, [](FakePanelServices& fake) {
            std::lock_guard lock(fake.mutex_);
            // Counted before the error is thrown, so failed recognitions count too.
            ++fake.recognitions_;
            if (fake.recognitionError) {
                std::rethrow_exception(fake.recognitionError);
            }
            return fake.result;
        });
    };
    // Uses the fake directly, so it may be called only while the fake exists.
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
                // Before the lock: a token already cancelled runs the handler at once.
                CancellationHandlerScope wake(token, [stream] {
                    std::lock_guard inner(stream->mutex);
                    stream->cancelled = true;
                    stream->changed.notify_all();
                });
                std::unique_lock lock(stream->mutex);
                qsizetype sent = 0;
                while (true) {
                    // Wakes for a chunk not yet sent as well as for the three ways to end, so
                    // chunks added before the wait are not missed.
                    stream->changed.wait(lock, [&] {
                        return stream->cancelled || stream->done || stream->error || sent < stream->chunks.size();
                    });
                    // Chunks go out before the end is looked at: with two chunks and `done` set
                    // together, both are yielded and then the function returns.
                    while (sent < stream->chunks.size()) {
                        const QString chunk = stream->chunks[sent++];
                        // Released during the yield, so that the receiver, the test or the
                        // cancellation handler can lock the stream meanwhile. The chunk was copied
                        // out first.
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
    s.lookUpDictionaryEntry = [liveness = liveness_](const QString& word, TranslationLanguage target,
                                  TranslationProviderKind kind, const CancellationToken&) {
        return whileAlive(liveness, [&](FakePanelServices& fake) {
            std::lock_guard lock(fake.mutex_);
            // Noted before a set error is thrown, so failed lookups are listed too.
            fake.lookups.append({ word, target, kind });
            if (fake.dictionaryError) {
                std::rethrow_exception(fake.dictionaryError);
            }
            return fake.entry;
        });
    };
    s.automaticTarget = [liveness = liveness_](const QString&, TranslationLanguage preferred) {
        // Falls back to the preferred language when the test set no target.
        return whileAlive(liveness, [&](FakePanelServices& fake) { return fake.automaticTarget.value_or(preferred); });
    };
    s.makeSpeaker = [this] {
        auto speaker = std::make_unique<FakeSpeechSynthesizer>(speechAvailable);
        // The caller owns the speaker; the list only points to it.
        speakers.append(speaker.get());
        return speaker;
    };
    // Drops the handler and returns a null subscription, so no press is ever reported.
    s.watchButtonPresses
        = [](std::function<void(QPointF)>) { return std::unique_ptr<GlobalInputMonitor::Subscription>(); };
    return s;
}
