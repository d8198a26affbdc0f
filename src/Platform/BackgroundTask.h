#pragma once

#include "Platform/CancellationError.h"
#include "Platform/CancellationToken.h"
#include "Platform/MainThread.h"

#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The pool background tasks run on. Large enough that tasks waiting for other
// tasks (a capture joining a listing fetch) never starve the pool.
QThreadPool& backgroundTaskPool();

// A detached piece of background work with a value or an error, a
// cancellation token the work checks, and bounded or cancellable waits.
// Copies are handles to the same task.
template <class T> class BackgroundTask {
public:
    using Body = std::function<T(const CancellationToken&)>;

    BackgroundTask()
        : state_(std::make_shared<State>())
    {
    }

    static BackgroundTask start(Body body)
    {
        BackgroundTask task;
        auto state = task.state_;
        backgroundTaskPool().start([state, body = std::move(body)] {
            try {
                state->finish(body(state->token), nullptr);
            } catch (...) {
                state->finish(std::nullopt, std::current_exception());
            }
        });
        return task;
    }

    void cancel() const { state_->token.cancel(); }
    bool isCancelled() const { return state_->token.isCancelled(); }
    const CancellationToken& token() const { return state_->token; }

    bool isFinished() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }

    // Waits for the value; throws the task's error, or CancellationError as soon
    // as the waiter's own token is cancelled.
    T value(const CancellationToken& waiter = CancellationToken()) const
    {
        auto state = state_;
        CancellationHandlerScope wake(waiter, [state] {
            std::lock_guard lock(state->mutex);
            state->cv.notify_all();
        });
        std::unique_lock lock(state->mutex);
        state->cv.wait(lock, [&] { return state->done || waiter.isCancelled(); });
        if (!state->done) {
            throw CancellationError();
        }
        if (state->error) {
            std::rethrow_exception(state->error);
        }
        return *state->value;
    }

    // Waits at most the given time; false when the task has not finished.
    bool waitFor(std::chrono::milliseconds limit) const
    {
        std::unique_lock lock(state_->mutex);
        return state_->cv.wait_for(lock, limit, [&] { return state_->done; });
    }

    // Calls the handler on the main thread once the task has finished, unless
    // the context (a main-thread object) is gone by then.
    void onFinished(QObject* context, std::function<void(const BackgroundTask&)> handler) const
    {
        MainThread::check("BackgroundTask::onFinished");
        BackgroundTask self = *this;
        const MainThread::Delivery delivery(context);
        auto deliver
            = [self, delivery, handler = std::move(handler)] { delivery.post([self, handler] { handler(self); }); };
        std::unique_lock lock(state_->mutex);
        if (state_->done) {
            lock.unlock();
            deliver();
            return;
        }
        state_->completions.push_back(std::move(deliver));
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        CancellationToken token;
        std::vector<std::function<void()>> completions;

        void finish(std::optional<T> result, std::exception_ptr failure)
        {
            std::vector<std::function<void()>> pending;
            {
                std::lock_guard lock(mutex);
                value = std::move(result);
                error = failure;
                done = true;
                pending.swap(completions);
                cv.notify_all();
            }
            for (auto& completion : pending) {
                completion();
            }
        }
    };
    std::shared_ptr<State> state_;
};
