#pragma once

#include "Platform/ExtendedAttributes.h"

#include <QHash>

#include <mutex>

// In-memory attributes keyed by path, for tests. A path must exist on disk
// for a write to succeed, as with the real attributes.
class FakeExtendedAttributes final : public ExtendedAttributes {
public:
    std::optional<QByteArray> value(const QString& path, const QString& name) const override;
    bool setValue(const QString& path, const QString& name, const QByteArray& value) override;
    RemoveResult remove(const QString& path, const QString& name) override;
    QList<QString> names(const QString& path) const override;

    // Makes every write fail (to test callers' failure paths).
    void setFailsWrites(bool fails);

private:
    mutable std::mutex mutex_;
    QHash<QString, QHash<QString, QByteArray>> attributes_;
    bool failsWrites_ = false;
};
