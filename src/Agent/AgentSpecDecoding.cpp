/*
 * Converts spec bytes and single JSON values into points and rectangles. The reader passed along
 * carries the path of the value, so a fault deep in the document is reported where it occurred.
 * Each shape can be written as an array or as an object, and the array form is tested first.
 */
#include "Agent/AgentSpecDecoding.h"

#include "Agent/AgentCLIError.h"
#include "Agent/AgentJsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Reads the first n numbers of an array; a short array is a missing value at
// the next index.
std::vector<double> leadingNumbers(const AgentJsonReader& at, const QJsonArray& array, qsizetype n)
{
    std::vector<double> numbers;
    for (qsizetype i = 0; i < n; ++i) {
        // For the point [10] the second round finds no element and fails at index 1 of that path.
        if (i >= array.size()) {
            at.index(i).fail(QStringLiteral("Unkeyed container is at end."));
        }
        numbers.push_back(at.index(i).number(array.at(i)));
    }
    return numbers;
}

} // namespace

namespace AgentSpecDecoding {

QJsonValue parse(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        AgentJsonReader().fail(
            QStringLiteral("The given data was not valid JSON. (") + error.errorString() + QLatin1Char(')'));
    }
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

AgentPoint point(const AgentJsonReader& at, const QJsonValue& value)
{
    // Elements after the second are ignored here; AgentSpecification::validateKeys() is what
    // refuses an array of the wrong length.
    if (value.isArray()) {
        const auto n = leadingNumbers(at, value.toArray(), 2);
        return { n[0], n[1] };
    }
    const QJsonObject o = at.object(value);
    const double x = at.key(QStringLiteral("x")).number(at.required(o, QStringLiteral("x")));
    const double y = at.key(QStringLiteral("y")).number(at.required(o, QStringLiteral("y")));
    return { x, y };
}

AgentRect rect(const AgentJsonReader& at, const QJsonValue& value)
{
    if (value.isArray()) {
        const auto n = leadingNumbers(at, value.toArray(), 4);
        return { n[0], n[1], n[2], n[3] };
    }
    const QJsonObject o = at.object(value);
    const auto read = [&](const QString& name, const QString& fallback) {
        // The long key wins when both are present. {"w": 240} is read from "w", and an error then
        // names "w" as well; with neither present, the short key is the one reported missing. An
        // empty fallback, as for x and y, means there is no short form.
        const QString key = o.contains(name) || fallback.isEmpty() ? name : fallback;
        return at.key(key).number(at.required(o, key));
    };
    AgentRect r;
    r.x = read(QStringLiteral("x"), QString());
    r.y = read(QStringLiteral("y"), QString());
    r.width = read(QStringLiteral("width"), QStringLiteral("w"));
    r.height = read(QStringLiteral("height"), QStringLiteral("h"));
    return r;
}

} // namespace AgentSpecDecoding
