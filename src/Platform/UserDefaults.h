#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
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

    // Whether what is stored under the key could be read (an absent key
    // counts): false while the settings file cannot be read at all and this
    // process set no value under the key, or while the key's own entry
    // cannot be read (a kind or shape this build does not know counts). Its
    // reads then give nothing, and a default stands in that must not be
    // taken for the user's choice.
    virtual bool canRead(const QString& key) const
    {
        (void)key;
        return true;
    }

    // The kinds a value is stored in, in the order of Value's alternatives.
    enum class Kind { boolean, integer, number, string, strings, data, map, date };
    static Kind kindOf(const Value& value) { return static_cast<Kind>(value.index()); }

    // Whether the key can be read as a value of its own kind: canRead(), and
    // what is stored there is of that kind. A value of another kind reads
    // through the coercions below, but is no choice of the user's that data
    // may be deleted on.
    virtual bool canReadAs(const QString& key, Kind kind) const
    {
        if (!canRead(key)) {
            return false;
        }
        const auto value = object(key);
        return !value || kindOf(*value) == kind;
    }

    // What keeps stored settings from being read as they are.
    struct Damage {
        QString path;
        // Where the file stops being a settings document, or which entries
        // cannot be read, in a few words.
        QString detail;
        // Where a path that held no settings file at all was moved; empty
        // when the file is left as it is.
        QString setAsidePath;
        // The one entry that cannot be read as its setting, while the rest
        // of the file reads and is written as usual; empty otherwise.
        QString entry;
    };
    // Called whenever damage is found where there was none, on the thread
    // that found it, never while the database is locked; at once when damage
    // was found before and not handed to a handler yet.
    virtual void setDamageHandler(std::function<void(const Damage&)> handler) { (void)handler; }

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
