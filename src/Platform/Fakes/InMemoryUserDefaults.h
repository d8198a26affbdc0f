#pragma once

#include "Platform/UserDefaults.h"

#include <QHash>
#include <QSet>

#include <mutex>

// A database that lives only as long as the object: for tests and for the
// agent's dry runs.
class InMemoryUserDefaults final : public UserDefaults {
public:
    std::optional<Value> object(const QString& key) const override;
    void set(const QString& key, const Value& value) override;
    void remove(const QString& key) override;

    bool canRead(const QString& key) const override;

    // Every key stored, unreadable ones included, sorted.
    QStringList keys() const;
    // Makes the key read as a damaged settings file would have it: absent
    // and unreadable, until it is set or removed.
    void makeUnreadable(const QString& key);

private:
    mutable std::mutex mutex_;
    QHash<QString, Value> values_;
    QSet<QString> unreadable_;
};
