/*
 * Hands text chunks from a producer on a background thread to a reader that blocks in next. Both
 * sides share a State, guarded by its mutex, which the background task co-owns so that it can
 * outlast the stream object.
 */
#include "Translation/TranslationStream.h"

#include "Platform/BackgroundTask.h"
#include "Platform/CancellationError.h"

#include <condition_variable>
#include <deque>
#include <mutex>

struct TranslationStream::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QString> chunks;
    bool ended = false;
    std::exception_ptr error;
    CancellationToken producerToken;

    void push(const QString& chunk)
    {
        std::lock_guard lock(mutex);
        if (!ended) {
            chunks.push_back(chunk);
            changed.notify_all();
        }
    }
    // The first ending wins: later ends and pushes are ignored.
    void end(std::exception_ptr failure)
    {
        std::lock_guard lock(mutex);
        if (!ended) {
            ended = true;
            error = failure;
            changed.notify_all();
        }
    }
};

TranslationStream::TranslationStream(Producer producer)
    : state_(std::make_shared<State>())
{
    // An empty producer starts no task, so the stream stays open until failed ends it; otherwise
    // next would wait.
    if (!producer) {
        return;
    }
    auto state = state_;
    const CancellationToken token = state->producerToken;
    BackgroundTask<bool>::start([state, token, producer = std::move(producer)](const CancellationToken&) {
        try {
            producer([state](const QString& chunk) { state->push(chunk); }, token);
            state->end(nullptr);
        } catch (...) {
            state->end(std::current_exception());
        }
        return true;
    });
}

TranslationStream::~TranslationStream()
{
    state_->producerToken.cancel();
}

std::optional<QString> TranslationStream::next(const CancellationToken& reader)
{
    auto state = state_;
    // Taking the mutex keeps the notification from falling between the reader's check of the
    // condition and its sleep. Declared before the lock, this scope is destroyed after it, when
    // the mutex is free for a handler still running.
    CancellationHandlerScope wake(reader, [state] {
        std::lock_guard lock(state->mutex);
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return !state->chunks.empty() || state->ended || reader.isCancelled(); });
    // Buffered chunks go first, even after a cancellation or failure: with two chunks queued and
    // an error set, the third call throws.
    if (!state->chunks.empty()) {
        QString chunk = std::move(state->chunks.front());
        state->chunks.pop_front();
        return chunk;
    }
    if (reader.isCancelled()) {
        throw CancellationError();
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    return std::nullopt;
}

std::unique_ptr<TranslationStream> TranslationStream::failed(std::exception_ptr error)
{
    auto stream = std::make_unique<TranslationStream>(Producer());
    stream->state_->end(error);
    return stream;
}
