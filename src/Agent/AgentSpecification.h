#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// The contract of the agent annotation document: which keys each type
// accepts, the type aliases, the published schema, and the strict key check
// every spec passes before it is decoded.
namespace AgentSpecification {

// Canonical type name -> the type's own allowed keys, in contract order.
const QMap<QString, QStringList>& fields();
// Alias -> canonical type name.
const QMap<QString, QString>& aliases();
// Canonical type names in contract order.
const QStringList& typeNames();

// Trimmed, lower-cased, "_" replaced by "-", aliases resolved.
QString normalizedType(const QString& written);

QJsonObject schema();

// Throws AgentCLIError::failure naming the first key outside the contract.
void validateKeys(const QByteArray& json);

} // namespace AgentSpecification
