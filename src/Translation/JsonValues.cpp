/*
 * Reads single members of a JSON object as a wanted type and gives nullopt when the value does not
 * fit, leaving it to the caller whether that is an error. parseObject() turns reply bytes into the
 * object that the other functions read from.
 */
#include "Translation/JsonValues.h"

#include <QJsonDocument>

#include <cmath>

namespace JsonValues {

std::optional<QString> string(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<qint64> integer(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The limit lies below 2^53 (about 9.007e15), up to which a double holds whole numbers
    // exactly, so the cast loses nothing: 200.0 gives 200, while 200.5 and 1e16 read as absent.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15) {
        return std::nullopt;
    }
    return qint64(number);
}

std::optional<bool> boolean(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<double> number(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isBool()) {
        return value.toBool() ? 1.0 : 0.0;
    }
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

std::optional<QJsonObject> object(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? std::optional(value.toObject()) : std::nullopt;
}

std::optional<QJsonArray> objectArray(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    // One element of another type makes the whole array absent, so callers may use toObject() on
    // the elements unchecked. An empty array passes, and callers that need a first element must
    // test for it.
    for (const QJsonValue& element : array) {
        if (!element.isObject()) {
            return std::nullopt;
        }
    }
    return array;
}

std::optional<QJsonObject> parseObject(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Text after the closing brace is a parse error, and a top-level array parses but is refused
    // here.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

} // namespace JsonValues
