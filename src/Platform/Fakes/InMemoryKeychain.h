#pragma once

#include "Platform/Keychain.h"

#include <QHash>

#include <mutex>

// A keychain in memory, for tests. It can be locked: reads then fail and
// writes are refused, as with a locked keyring.
class InMemoryKeychain final : public Keychain {
public:
    ReadResult read(const QString& account) override;
    bool write(const QString& account, const QString& value) override;
    bool remove(const QString& account) override;

    void setLocked(bool locked);
    QHash<QString, QString> items() const;

private:
    mutable std::mutex mutex_;
    QHash<QString, QString> items_;
    bool locked_ = false;
};
