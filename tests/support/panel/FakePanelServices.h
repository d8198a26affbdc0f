#pragma once

#include "Platform/Fakes/FakeSpeechSynthesizer.h"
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
        template <class F> void deliver(F change)
        {
            std::lock_guard lock(mutex);
            change();
            changed.notify_all();
        }
    };

    FakePanelServices();
    ~FakePanelServices();
    FakePanelServices(const FakePanelServices&) = delete;
    FakePanelServices& operator=(const FakePanelServices&) = delete;

    OCRTranslatePanelServices services();

    int recognitions() const
    {
        std::lock_guard lock(mutex_);
        return recognitions_;
    }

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
    std::optional<TranslationLanguage> automaticTarget;
    DictionaryEntry entry;
    std::exception_ptr dictionaryError;
    bool speechAvailable = true;
    QList<std::shared_ptr<Stream>> streams;
    QList<Lookup> lookups;
    QList<FakeSpeechSynthesizer*> speakers;

private:
    // Recognitions, lookups and target guesses run on pool threads and may
    // start after the test that opened the panel has ended: they find the
    // fake gone and answer with a cancellation. Held while they run, so the
    // fake waits for those in flight before it goes.
    struct Liveness {
        std::mutex mutex;
        FakePanelServices* fake = nullptr;
    };
    template <class F> static auto whileAlive(const std::shared_ptr<Liveness>& liveness, F call);

    mutable std::mutex mutex_;
    int recognitions_ = 0;
    std::shared_ptr<Liveness> liveness_;
};
