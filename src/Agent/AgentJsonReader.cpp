/*
 * Checks that parsed JSON values have the expected type and hands them on as Qt and C++ values,
 * throwing with the value's position when they do not. A reader holds only a path; key and index
 * return a new reader for a child and leave the parent unchanged, so callers descend by chaining:
 * key("crop").index(2) appends ".crop[2]". Nothing is converted between types, so the string "5"
 * is not accepted as a number. Mismatches pass through typeMismatch to fail, which throws.
 */
#include "Agent/AgentJsonReader.h"

#include "Agent/AgentCLIError.h"

#include <cmath>
#include <limits>

namespace {

QString kindOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("a dictionary");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

} // namespace

AgentJsonReader::AgentJsonReader(QString path)
    : path_(std::move(path))
{
}

AgentJsonReader AgentJsonReader::key(const QString& name) const
{
    return AgentJsonReader(path_ + QLatin1Char('.') + name);
}

AgentJsonReader AgentJsonReader::index(qsizetype i) const
{
    return AgentJsonReader(path_ + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
}

void AgentJsonReader::fail(const QString& detail) const
{
    throw AgentCLIError::failure(path_ + QStringLiteral(": ") + detail);
}

void AgentJsonReader::typeMismatch(const QString& expected, const QJsonValue& found) const
{
    // Null and missing values share one wording; for the rest kindOf names what was found.
    if (found.isNull() || found.isUndefined()) {
        fail(QStringLiteral("Expected %1 value but found null instead.").arg(expected));
    }
    fail(QStringLiteral("Expected to decode %1 but found %2 instead.").arg(expected, kindOf(found)));
}

QJsonObject AgentJsonReader::object(const QJsonValue& value) const
{
    if (!value.isObject()) {
        typeMismatch(QStringLiteral("Dictionary"), value);
    }
    return value.toObject();
}

QJsonArray AgentJsonReader::array(const QJsonValue& value) const
{
    if (!value.isArray()) {
        typeMismatch(QStringLiteral("Array"), value);
    }
    return value.toArray();
}

double AgentJsonReader::number(const QJsonValue& value) const
{
    if (!value.isDouble()) {
        typeMismatch(QStringLiteral("Double"), value);
    }
    return value.toDouble();
}

qint64 AgentJsonReader::integer(const QJsonValue& value) const
{
    if (!value.isDouble()) {
        typeMismatch(QStringLiteral("Int"), value);
    }
    const double d = value.toDouble();
    // Doubles at or beyond 2^63 do not fit in a 64-bit integer.
    constexpr double limit = 9223372036854775808.0;
    // The range is half open because -2^63 fits and 2^63 does not. The trunc test refuses 1.5 but
    // lets 2.0 through as 2.
    if (!std::isfinite(d) || std::trunc(d) != d || d >= limit || d < -limit) {
        fail(QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(QString::number(d, 'g', 17)));
    }
    // Reads the integer from the JSON value itself, since a double cannot hold every whole number
    // above 2^53: 9007199254740993 would become 9007199254740992. The cast double is only the
    // fallback.
    return value.toInteger(static_cast<qint64>(d));
}

bool AgentJsonReader::boolean(const QJsonValue& value) const
{
    if (!value.isBool()) {
        typeMismatch(QStringLiteral("Bool"), value);
    }
    return value.toBool();
}

QString AgentJsonReader::string(const QJsonValue& value) const
{
    if (!value.isString()) {
        typeMismatch(QStringLiteral("String"), value);
    }
    return value.toString();
}

bool AgentJsonReader::isPresent(const QJsonObject& object, const QString& key)
{
    // value() gives Undefined for a missing key, so a missing member and an explicit null both
    // count as not present.
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

QJsonValue AgentJsonReader::required(const QJsonObject& object, const QString& key) const
{
    // Only a missing key fails here. An explicit null is returned, and the typed reader that
    // receives it then refuses it with its own message.
    if (!object.contains(key)) {
        fail(QStringLiteral("missing ") + key);
    }
    return object.value(key);
}
