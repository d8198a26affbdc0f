/*
 * Reads provider fields in trimmed form and gathers the texts that must be kept out of sight. An
 * absent key and a blank one both come out empty, so callers need only one test.
 */
#include "Upload/ProviderConfig.h"

#include "Upload/CustomHTTPUploader.h"
#include "Utilities/SecretText.h"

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

QStringList ProviderConfig::credentials() const
{
    // The key ids of all kinds are tried together; one that this kind does not use is normally
    // absent and is skipped by nonEmpty. Values are collected trimmed, as the uploaders read them.
    static const QStringList keyIds { QStringLiteral("secretId"), QStringLiteral("accessKey"),
        QStringLiteral("accessKeyId") };
    QStringList values;
    for (const QString& key : keyIds + UploadProviderKinds::secretKeys(kind)) {
        if (const auto value = nonEmpty(key)) {
            values << *value;
        }
    }
    const auto headers = CustomHTTPUploader::parseHeaders(nonEmpty(QStringLiteral("headers")));
    for (const QString& value : headers.value_or(QMap<QString, QString>())) {
        values << SecretText::credentialsIn(value);
    }
    return values;
}
