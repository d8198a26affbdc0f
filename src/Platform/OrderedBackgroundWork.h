#pragma once

#include "Platform/BackgroundDelivery.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

// Jobs of one owner that must stay in order off the main thread (the keychain
// reads and writes of one settings card): one at a time on the background
// pool, each result applied on the main thread before the next job starts.
// Main thread only; lives no longer than its context.
class OrderedBackgroundWork {
public:
    explicit OrderedBackgroundWork(QObject* context)
        : context_(context)
    {
    }
    OrderedBackgroundWork(const OrderedBackgroundWork&) = delete;
    OrderedBackgroundWork& operator=(const OrderedBackgroundWork&) = delete;

    // The work must not throw.
    template <class T> void run(std::function<T()> work, std::function<void(T)> apply)
    {
        jobs_.push_back([this, work = std::move(work), apply = std::move(apply)]() mutable {
            BackgroundDelivery::run<T>(context_, std::move(work), [this, apply](T value) {
                apply(std::move(value));
                startNext();
            });
        });
        if (!running_) {
            startNext();
        }
    }

    // A job is running or waiting.
    bool isBusy() const { return running_; }

private:
    void startNext()
    {
        running_ = !jobs_.empty();
        if (!running_) {
            return;
        }
        const std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
    }

    QObject* context_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
};
