/*
 * Splits keys between a hash of values and a set of unreadable keys, both under one mutex. A key
 * is in at most one of them: set and remove clear the unreadable mark, and makeUnreadable drops
 * the value.
 */
#include "Platform/Fakes/InMemoryUserDefaults.h"

std::optional<UserDefaults::Value> InMemoryUserDefaults::object(const QString& key) const
{
    std::lock_guard lock(mutex_);
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void InMemoryUserDefaults::set(const QString& key, const Value& value)
{
    std::lock_guard lock(mutex_);
    values_.insert(key, value);
    unreadable_.remove(key);
}

void InMemoryUserDefaults::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    values_.remove(key);
    unreadable_.remove(key);
}

bool InMemoryUserDefaults::canRead(const QString& key) const
{
    std::lock_guard lock(mutex_);
    // A key that was never stored is readable too; object() then simply finds nothing.
    return !unreadable_.contains(key);
}

void InMemoryUserDefaults::makeUnreadable(const QString& key)
{
    std::lock_guard lock(mutex_);
    values_.remove(key);
    unreadable_.insert(key);
}

QStringList InMemoryUserDefaults::keys() const
{
    std::lock_guard lock(mutex_);
    QStringList result = values_.keys() + QStringList(unreadable_.cbegin(), unreadable_.cend());
    // Hash order is unspecified, so sorting makes the result repeatable.
    result.sort();
    return result;
}
