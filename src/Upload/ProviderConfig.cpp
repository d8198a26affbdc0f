#include "Upload/ProviderConfig.h"

std::optional<QString> ProviderConfig::nonEmpty(const QString& key) const
{
    QString value = trimmed(key);
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return value;
}

QString ProviderConfig::trimmed(const QString& key) const
{
    return fields.value(key).trimmed();
}
