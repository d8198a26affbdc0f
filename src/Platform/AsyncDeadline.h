#pragma once

#include "Platform/BackgroundTask.h"
#include "Platform/CancellationError.h"
#include "Platform/CancellationToken.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

// Runs one operation under a time limit. The caller waits for whichever comes
// first: the operation's outcome, the limit, or the caller's cancellation;
// in the last two cases it goes on at once and the operation is only asked to
// stop (its later outcome is dropped).
class AsyncDeadline {
public:
    // The limit passed before the operation ended.
    class TimedOut : public std::runtime_error {
    public:
        TimedOut()
            : std::runtime_error("timed out")
        {
        }
    };

    AsyncDeadline() = delete;

    // Blocks the calling thread. The operation runs on a worker of its own,
    // independent of the caller, and receives the worker's cancellation token.
    // Throws the operation's error, TimedOut, or CancellationError when the
    // caller's token is cancelled first.
    template <class T>
    static T run(double seconds, std::function<T(const CancellationToken&)> operation,
        const CancellationToken& caller = CancellationToken());

private:
    template <class T> struct State;

    // One timer thread serves every call; handlers must be short.
    static quint64 scheduleTimer(std::chrono::steady_clock::time_point deadline, std::function<void()> handler);
    static void cancelTimer(quint64 timer);
};

template <class T> struct AsyncDeadline::State {
    std::mutex lock;
    std::condition_variable resumed;
    // Either a value or an error, set once.
    bool hasResult = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::optional<BackgroundTask<bool>> worker;
    quint64 timer = 0;

    void install(BackgroundTask<bool> newWorker, quint64 newTimer)
    {
        {
            std::lock_guard guard(lock);
            if (!hasResult) {
                worker = std::move(newWorker);
                timer = newTimer;
                return;
            }
        }
        newWorker.cancel();
        AsyncDeadline::cancelTimer(newTimer);
    }

    void finish(std::optional<T> newValue, std::exception_ptr newError)
    {
        std::optional<BackgroundTask<bool>> takenWorker;
        quint64 takenTimer = 0;
        {
            std::lock_guard guard(lock);
            if (hasResult) {
                return;
            }
            hasResult = true;
            value = std::move(newValue);
            error = newError;
            takenWorker.swap(worker);
            std::swap(takenTimer, timer);
            resumed.notify_all();
        }
        if (takenWorker) {
            takenWorker->cancel();
        }
        if (takenTimer != 0) {
            AsyncDeadline::cancelTimer(takenTimer);
        }
    }
};

template <class T>
T AsyncDeadline::run(
    double seconds, std::function<T(const CancellationToken&)> operation, const CancellationToken& caller)
{
    auto state = std::make_shared<State<T>>();
    CancellationHandlerScope onCancel(
        caller, [state] { state->finish(std::nullopt, std::make_exception_ptr(CancellationError())); });

    auto worker
        = BackgroundTask<bool>::start([state, operation = std::move(operation)](const CancellationToken& token) {
              try {
                  state->finish(operation(token), nullptr);
              } catch (...) {
                  state->finish(std::nullopt, std::current_exception());
              }
              return true;
          });
    // A negative or not-a-number limit counts as zero.
    const double limit = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, 1.0e7);
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(limit));
    const quint64 timer = scheduleTimer(
        deadline, [state] { state->finish(std::nullopt, std::make_exception_ptr(AsyncDeadline::TimedOut())); });
    state->install(worker, timer);

    std::unique_lock guard(state->lock);
    state->resumed.wait(guard, [&] { return state->hasResult; });
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    return *state->value;
}
