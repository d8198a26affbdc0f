/*
 * Builds the typed reads on the virtual object() and holds the process-wide database. A read
 * fetches the value once, tries the kinds it can convert, and gives the same zero or empty result
 * for an absent key as for a kind it cannot convert. standard() and setStandard() share a mutex,
 * the instance and a flag, so that a database can be installed only before the first one is handed
 * out.
 */
#include "Platform/UserDefaults.h"

#include "Platform/JsonFileUserDefaults.h"
#include "Platform/UsageChecks.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace {

std::mutex& standardMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Touched only with standardMutex() held, as is the flag below.
std::unique_ptr<UserDefaults>& standardInstance()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

// Set once standard() has handed the database out: from then on it is never swapped.
bool& standardHandedOut()
{
    static bool handedOut = false;
    return handedOut;
}

// Truncates toward zero and clamps to the range of qint64, because casting a double outside it is
// undefined: -2.7 gives -2 and 1e300 the maximum. Infinities are not clamped but give 0, like NaN.
qint64 truncatedInteger(double value)
{
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double lo = static_cast<double>(std::numeric_limits<qint64>::min());
    // The maximum, 2^63 - 1, has no exact double and rounds up to 2^63, so the test below must be
    // >= to keep 2^63 itself away from the cast.
    constexpr double hi = static_cast<double>(std::numeric_limits<qint64>::max());
    if (value <= lo) {
        return std::numeric_limits<qint64>::min();
    }
    if (value >= hi) {
        return std::numeric_limits<qint64>::max();
    }
    return static_cast<qint64>(value);
}

} // namespace

bool UserDefaults::boolForKey(const QString& key) const
{
    const auto value = object(key);
    if (!value) {
        return false;
    }
    if (const auto* b = std::get_if<bool>(&*value)) {
        return *b;
    }
    if (const auto* i = std::get_if<qint64>(&*value)) {
        return *i != 0;
    }
    if (const auto* d = std::get_if<double>(&*value)) {
        return *d != 0.0;
    }
    if (const auto* s = std::get_if<QString>(&*value)) {
        const QString t = s->trimmed().toLower();
        // " YES " and "2" read as true. Text that is no whole number parses as 0, so "0.5" reads
        // as false although a stored double 0.5 reads as true.
        return t == QLatin1String("true") || t == QLatin1String("yes") || t.toLongLong() != 0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const auto value = object(key);
    if (!value) {
        return 0;
    }
    if (const auto* b = std::get_if<bool>(&*value)) {
        return *b ? 1 : 0;
    }
    if (const auto* i = std::get_if<qint64>(&*value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&*value)) {
        return truncatedInteger(*d);
    }
    if (const auto* s = std::get_if<QString>(&*value)) {
        bool ok = false;
        // Whole numbers are parsed directly, since a detour through double would lose digits above
        // 2^53. Other text goes through double: "12.9" gives 12, "1e3" gives 1000 and "abc" gives
        // 0.
        const qint64 parsed = s->trimmed().toLongLong(&ok);
        if (ok) {
            return parsed;
        }
        return truncatedInteger(s->trimmed().toDouble());
    }
    return 0;
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const auto value = object(key);
    if (!value) {
        return 0.0;
    }
    if (const auto* b = std::get_if<bool>(&*value)) {
        return *b ? 1.0 : 0.0;
    }
    if (const auto* i = std::get_if<qint64>(&*value)) {
        // Integers beyond 2^53 may round: 9007199254740993 reads as 9007199254740992.
        return static_cast<double>(*i);
    }
    if (const auto* d = std::get_if<double>(&*value)) {
        return *d;
    }
    if (const auto* s = std::get_if<QString>(&*value)) {
        return s->trimmed().toDouble();
    }
    return 0.0;
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const
{
    const auto value = object(key);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* s = std::get_if<QString>(&*value)) {
        return *s;
    }
    if (const auto* i = std::get_if<qint64>(&*value)) {
        return QString::number(*i);
    }
    if (const auto* d = std::get_if<double>(&*value)) {
        // 17 significant digits are enough to parse back to the same double, at the price of
        // longer text: 0.1 becomes "0.10000000000000001".
        return QString::number(*d, 'g', 17);
    }
    // A stored bool ends here too: it reads as a number but not as a string.
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArrayForKey(const QString& key) const
{
    const auto value = object(key);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* list = std::get_if<QStringList>(&*value)) {
        return *list;
    }
    return std::nullopt;
}

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const
{
    const auto value = object(key);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* data = std::get_if<QByteArray>(&*value)) {
        return *data;
    }
    if (const auto* s = std::get_if<QString>(&*value)) {
        // The text's own bytes, with no decoding: "AQI=" gives four bytes.
        return s->toUtf8();
    }
    return std::nullopt;
}

std::optional<UserDefaults::StringListMap> UserDefaults::stringListMapForKey(const QString& key) const
{
    const auto value = object(key);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* map = std::get_if<StringListMap>(&*value)) {
        return *map;
    }
    return std::nullopt;
}

std::optional<QDateTime> UserDefaults::dateForKey(const QString& key) const
{
    const auto value = object(key);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* date = std::get_if<QDateTime>(&*value)) {
        return *date;
    }
    return std::nullopt;
}

// The lock covers only choosing the database. The reference is used after it is released and stays
// valid because setStandard() replaces nothing once the flag is set.
UserDefaults& UserDefaults::standard()
{
    std::lock_guard lock(standardMutex());
    auto& instance = standardInstance();
    if (!instance) {
        instance = std::make_unique<JsonFileUserDefaults>(JsonFileUserDefaults::defaultPath());
    }
    standardHandedOut() = true;
    return *instance;
}

void UserDefaults::setStandard(std::unique_ptr<UserDefaults> defaults)
{
    std::lock_guard lock(standardMutex());
    // A reference handed out earlier would dangle: the first database stays.
    if (standardHandedOut()) {
        // With checks off the call is ignored, and the database passed in is destroyed on return.
        if (UsageChecks::enabled()) {
            UsageChecks::fail("UserDefaults::setStandard after the standard database was handed out");
        }
        return;
    }
    // A null pointer is accepted here and leaves the choice to standard(), which then opens the
    // settings file.
    standardInstance() = std::move(defaults);
}
