#pragma once

#include "Platform/UserDefaults.h"

#include <QHash>

#include <mutex>

// A database that lives only as long as the object: for tests and for the
// agent's dry runs.
class InMemoryUserDefaults final : public UserDefaults {
public:
    std::optional<Value> object(const QString& key) const override;
    void set(const QString& key, const Value& value) override;
    void remove(const QString& key) override;

    QStringList keys() const;

private:
    mutable std::mutex mutex_;
    QHash<QString, Value> values_;
};
