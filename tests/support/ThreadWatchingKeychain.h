/*
 * Adds each read, write and remove to one of two counters, chosen by the calling thread, and then
 * returns the answer of the keychain it owns. A test can tell from the counters whether keychain
 * work ran on the main thread.
 */
#pragma once

#include "Platform/Keychain.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>

namespace TestSupport {

// Counts the calls that reach it on the main thread, then answers as the
// keychain it wraps.
class ThreadWatchingKeychain final : public Keychain {
public:
    explicit ThreadWatchingKeychain(std::unique_ptr<Keychain> inner)
        : inner_(std::move(inner))
    {
    }
    ReadResult read(const QString& account) override
    {
        note();
        return inner_->read(account);
    }
    bool write(const QString& account, const QString& value) override
    {
        note();
        return inner_->write(account, value);
    }
    bool remove(const QString& account) override
    {
        note();
        return inner_->remove(account);
    }

    // Atomic, as calls from several threads may count at the same time.
    std::atomic<int> onMainThread { 0 };
    std::atomic<int> elsewhere { 0 };

private:
    // Needs a living QCoreApplication, whose own thread is taken as the main one.
    void note() { (QThread::currentThread() == QCoreApplication::instance()->thread() ? onMainThread : elsewhere)++; }

    std::unique_ptr<Keychain> inner_;
};

} // namespace TestSupport
