#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// A shared cancellation flag with handlers. Copies share one state; a
// default-constructed token can be cancelled like any other.
class CancellationToken {
public:
    using Handler = std::function<void()>;

    CancellationToken()
        : state_(std::make_shared<State>())
    {
    }

    bool isCancelled() const { return state_->cancelled.load(); }

    // Runs every registered handler once, on the calling thread.
    void cancel() const
    {
        std::map<quint64, Handler> handlers;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->cancelled.exchange(true)) {
                return;
            }
            handlers.swap(state_->handlers);
        }
        for (auto& [id, handler] : handlers) {
            handler();
        }
    }

    // Registers a handler; it runs at once when the token is already cancelled.
    // Returns 0 in that case, otherwise an id for removeHandler.
    quint64 addHandler(Handler handler) const
    {
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->cancelled.load()) {
                const quint64 id = state_->nextId++;
                state_->handlers.emplace(id, std::move(handler));
                return id;
            }
        }
        handler();
        return 0;
    }

    void removeHandler(quint64 id) const
    {
        std::lock_guard lock(state_->mutex);
        state_->handlers.erase(id);
    }

private:
    struct State {
        std::mutex mutex;
        std::atomic<bool> cancelled { false };
        std::map<quint64, Handler> handlers;
        quint64 nextId = 1;
    };
    std::shared_ptr<State> state_;
};

// Keeps a handler registered on a token for its own lifetime.
class CancellationHandlerScope {
public:
    CancellationHandlerScope(CancellationToken token, CancellationToken::Handler handler)
        : token_(std::move(token))
        , id_(token_.addHandler(std::move(handler)))
    {
    }
    ~CancellationHandlerScope()
    {
        if (id_ != 0) {
            token_.removeHandler(id_);
        }
    }
    CancellationHandlerScope(const CancellationHandlerScope&) = delete;
    CancellationHandlerScope& operator=(const CancellationHandlerScope&) = delete;

private:
    CancellationToken token_;
    quint64 id_;
};
