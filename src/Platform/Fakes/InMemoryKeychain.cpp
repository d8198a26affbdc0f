/*
 * Keeps accounts and values in a hash, with one mutex guarding both the hash and the locked flag.
 * While locked, read, write and remove give up before touching the hash, so the items are there
 * again after unlocking; items() ignores the lock flag.
 */
#include "Platform/Fakes/InMemoryKeychain.h"

Keychain::ReadResult InMemoryKeychain::read(const QString& account)
{
    std::lock_guard lock(mutex_);
    if (locked_) {
        return { ReadResult::Status::error, {} };
    }
    const auto it = items_.constFind(account);
    if (it == items_.constEnd()) {
        return { ReadResult::Status::absent, {} };
    }
    return { ReadResult::Status::value, *it };
}

bool InMemoryKeychain::write(const QString& account, const QString& value)
{
    std::lock_guard lock(mutex_);
    if (locked_) {
        return false;
    }
    items_.insert(account, value);
    return true;
}

bool InMemoryKeychain::remove(const QString& account)
{
    std::lock_guard lock(mutex_);
    if (locked_) {
        return false;
    }
    // Removing an account that is not stored also counts as success.
    items_.remove(account);
    return true;
}

void InMemoryKeychain::setLocked(bool locked)
{
    std::lock_guard lock(mutex_);
    locked_ = locked;
}

QHash<QString, QString> InMemoryKeychain::items() const
{
    std::lock_guard lock(mutex_);
    return items_;
}
