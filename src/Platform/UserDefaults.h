#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

// The user defaults database: typed values under string keys, where a key can
// be absent. Reads never fail; a value of another kind is coerced the way the
// typed reads below describe. Implementations are safe for use from any thread.
class UserDefaults {
public:
    using StringListMap = QMap<QString, QStringList>;
    using Value = std::variant<bool, qint64, double, QString, QStringList, QByteArray, StringListMap, QDateTime>;

    virtual ~UserDefaults() = default;

    virtual std::optional<Value> object(const QString& key) const = 0;
    virtual void set(const QString& key, const Value& value) = 0;
    virtual void remove(const QString& key) = 0;

    bool contains(const QString& key) const { return object(key).has_value(); }

    // Typed reads. Absent keys read as false, 0, 0.0 or nothing.
    // Numbers read as Bool when non-zero; the strings "true"/"yes"/"1" read as true.
    bool boolForKey(const QString& key) const;
    // Doubles truncate toward zero; numeric strings are parsed; Bool reads as 0 or 1.
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    // Strings as stored; numbers are formatted; other kinds read as nothing.
    std::optional<QString> stringForKey(const QString& key) const;
    // A list of strings as stored; other kinds read as nothing.
    std::optional<QStringList> stringArrayForKey(const QString& key) const;
    std::optional<QByteArray> dataForKey(const QString& key) const;
    std::optional<StringListMap> stringListMapForKey(const QString& key) const;
    std::optional<QDateTime> dateForKey(const QString& key) const;

    void setBool(const QString& key, bool value) { set(key, Value(value)); }
    void setInteger(const QString& key, qint64 value) { set(key, Value(value)); }
    void setDouble(const QString& key, double value) { set(key, Value(value)); }
    void setString(const QString& key, const QString& value) { set(key, Value(value)); }
    void setStringList(const QString& key, const QStringList& value) { set(key, Value(value)); }
    void setData(const QString& key, const QByteArray& value) { set(key, Value(value)); }

    // The process-wide database. Until one is installed, the first call opens
    // the settings file of the current user.
    static UserDefaults& standard();
    // Installs the process-wide database (tests install an in-memory one).
    static void setStandard(std::unique_ptr<UserDefaults> defaults);
};
