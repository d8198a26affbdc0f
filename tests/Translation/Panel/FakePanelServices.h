/*
 * Supplies a panel with fake services whose results, errors and timing are set by the test. Calls
 * are recorded so the test can check them afterwards, and each translation request creates a
 * shared stream object that the test feeds while the panel's stream body waits on it. Each stream
 * has its own mutex and condition variable, while a separate mutex guards the recognition count
 * and the recording of lookups. The callbacks point back to this object, so it must outlive the
 * services it hands out.
 */
#pragma once

#include "Platform/FakeSpeechSynthesizer.h"
#include "Translation/Panel/OCRTranslatePanelServices.h"

#include <QMutex>
#include <QStringList>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

// Services for panel tests: a scripted recognition, and translation streams
// whose chunks the test pushes one by one from the main thread.
class FakePanelServices {
public:
    // One stream the panel opened; the test feeds it.
    struct Stream {
        QString text;
        TranslationLanguage target;
        TranslationProviderKind kind;

        void push(const QString& chunk)
        {
            // Chunks are only appended, never removed, because the reader keeps its own index into
            // the list.
            deliver([&] { chunks.append(chunk); });
        }
        void finish()
        {
            deliver([&] { done = true; });
        }
        void fail(std::exception_ptr e)
        {
            deliver([&] { error = e; });
        }
        // Becomes true only when the cancellation token fires; finishing or failing a stream
        // leaves it false.
        bool wasCancelled() const
        {
            std::lock_guard lock(mutex);
            return cancelled;
        }

        mutable std::mutex mutex;
        std::condition_variable changed;
        QStringList chunks;
        bool done = false;
        bool cancelled = false;
        std::exception_ptr error;

    private:
        // Changes the state under the same mutex the reader holds while testing its wait
        // condition, so a wake-up cannot slip in between that test and the sleep.
        template <class F> void deliver(F change)
        {
            std::lock_guard lock(mutex);
            change();
            changed.notify_all();
        }
    };

    OCRTranslatePanelServices services()
    {
        OCRTranslatePanelServices s;
        s.recognize = [this](const QImage&, const CancellationToken&) {
            std::lock_guard lock(mutex_);
            // Counted before the error check, so failed attempts are included.
            ++recognitions_;
            if (recognitionError) {
                std::rethrow_exception(recognitionError);
            }
            return result;
        };
        // Read at call time, so a test can change the list after the services were handed out.
        s.usableKinds = [this] { return kinds; };
        s.streamTranslation = [this](const QString& text, TranslationLanguage target, TranslationProviderKind kind,
                                  AppleTranslationSessionProviding*) {
            auto stream = std::make_shared<Stream>();
            stream->text = text;
            stream->target = target;
            stream->kind = kind;
            // The list is changed without taking mutex_, so streams must be opened and looked up
            // on the same thread.
            streams.append(stream);
            return std::make_unique<TranslationStream>(
                [stream](const TranslationStream::Yield& yield, const CancellationToken& token) {
                    std::unique_lock lock(stream->mutex);
                    // Without this handler, a body waiting for the next chunk would not notice a
                    // cancellation until the test pushed something.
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
                        // Pending chunks are drained before any end state is looked at. With
                        // push("a") followed at once by finish(), the reader may wake only once,
                        // yet "a" is still delivered before the return.
                        while (sent < stream->chunks.size()) {
                            const QString chunk = stream->chunks[sent++];
                            // The lock is released during the callback so the test can keep
                            // pushing meanwhile; the chunk was copied first because the list may
                            // grow in that time.
                            lock.unlock();
                            yield(chunk);
                            lock.lock();
                        }
                        // Cancellation is checked before the error, so a stream that has both ends
                        // quietly instead of throwing.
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
            // Recorded before a scripted error is thrown, so failed lookups appear in the list
            // too.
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
            // The caller owns the speaker; the list keeps a plain pointer that is valid only while
            // the caller holds on to it.
            speakers.append(speaker.get());
            return speaker;
        };
        s.watchButtonPresses
            = [](std::function<void(QPointF)>) { return std::unique_ptr<GlobalInputMonitor::Subscription>(); };
        return s;
    }

    int recognitions() const
    {
        std::lock_guard lock(mutex_);
        return recognitions_;
    }

    // The attempt is zero-based and counts only streams of the given kind. With kinds A, B, A
    // opened in that order, attempt 1 of A is the third stream. Returns null when there are not
    // that many.
    std::shared_ptr<Stream> stream(TranslationProviderKind kind, int attempt = 0) const
    {
        int seen = 0;
        for (const auto& s : streams) {
            if (s->kind == kind && seen++ == attempt) {
                return s;
            }
        }
        return nullptr;
    }

    struct Lookup {
        QString word;
        TranslationLanguage target;
        TranslationProviderKind kind;
    };

    OCRResult result { QString(), {}, OCRProviderKind::apple };
    std::exception_ptr recognitionError;
    QList<TranslationProviderKind> kinds;
    // When unset, the preferred language is returned unchanged.
    std::optional<TranslationLanguage> automaticTarget;
    DictionaryEntry entry;
    std::exception_ptr dictionaryError;
    bool speechAvailable = true;
    QList<std::shared_ptr<Stream>> streams;
    QList<Lookup> lookups;
    QList<FakeSpeechSynthesizer*> speakers;

private:
    mutable std::mutex mutex_;
    int recognitions_ = 0;
};
