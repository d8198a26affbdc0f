#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Extended attributes of files. Names are given without a namespace prefix
// ("com.vistel.favorite"); each implementation maps them to its own store.
// Symbolic links are never followed.
class ExtendedAttributes {
public:
    enum class RemoveResult { removed, absent, failed };

    virtual ~ExtendedAttributes() = default;

    // The value, or nothing when the attribute is absent or cannot be read.
    virtual std::optional<QByteArray> value(const QString& path, const QString& name) const = 0;
    // Writes the attribute, replacing any value; false on failure.
    virtual bool setValue(const QString& path, const QString& name, const QByteArray& value) = 0;
    virtual RemoveResult remove(const QString& path, const QString& name) = 0;
    // The names of the attributes this interface manages on the file (those
    // that value() can read); empty when none or on failure.
    virtual QList<QString> names(const QString& path) const = 0;

    // The process-wide implementation: the file system's own attributes unless
    // a test installed another one.
    static ExtendedAttributes& standard();
    static void setStandard(std::unique_ptr<ExtendedAttributes> attributes);
};
