#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reads typed values out of a JSON document and reports a fault as an
// operation failure naming where it happened: "spec.annotations[2].rect: ...".
// A JSON null counts as an absent key.
class AgentJsonReader {
public:
    explicit AgentJsonReader(QString path = QStringLiteral("spec"));

    AgentJsonReader key(const QString& name) const;
    AgentJsonReader index(qsizetype i) const;
    const QString& path() const { return path_; }

    [[noreturn]] void fail(const QString& detail) const;
    [[noreturn]] void typeMismatch(const QString& expected, const QJsonValue& found) const;

    QJsonObject object(const QJsonValue& value) const;
    QJsonArray array(const QJsonValue& value) const;
    double number(const QJsonValue& value) const;
    qint64 integer(const QJsonValue& value) const;
    bool boolean(const QJsonValue& value) const;
    QString string(const QJsonValue& value) const;

    // A required member of an object read at this path: "missing <key>" when absent.
    QJsonValue required(const QJsonObject& object, const QString& key) const;
    static bool isPresent(const QJsonObject& object, const QString& key);

    template <typename T, typename Read>
    std::optional<T> optional(const QJsonObject& object, const QString& name, Read read) const
    {
        if (!isPresent(object, name)) {
            return std::nullopt;
        }
        return read(key(name), object.value(name));
    }

private:
    QString path_;
};
