#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Typed reads of JSON members: a missing member, a null and a value of another
// type all read as absent.
namespace JsonValues {

std::optional<QString> string(const QJsonObject& object, const QString& key);
// A number with an integral value.
std::optional<qint64> integer(const QJsonObject& object, const QString& key);
std::optional<bool> boolean(const QJsonObject& object, const QString& key);
// Any number; true and false read as 1 and 0.
std::optional<double> number(const QJsonObject& object, const QString& key);
std::optional<QJsonObject> object(const QJsonObject& object, const QString& key);
// An array whose elements are all objects.
std::optional<QJsonArray> objectArray(const QJsonObject& object, const QString& key);
// The whole text as one JSON object.
std::optional<QJsonObject> parseObject(const QByteArray& data);

} // namespace JsonValues
