#pragma once

#include "Platform/UserDefaults.h"
#include "Utilities/RawValueEnum.h"

#include <QString>
#include <QStringList>

#include <optional>

// The reading rules and normalisations shared by the Defaults*.cpp files.
namespace Defaults::detail {

UserDefaults& db();

// Nothing is stored under the key, as far as can be told: an entry that
// cannot be read (a damaged file, a newer version's kind) is no absence that
// a migration may fill.
bool isAbsent(const QString& key);

bool flag(const QString& key, bool fallback);
double number(const QString& key, double fallback);
qint64 integer(const QString& key, qint64 fallback);
// The stored text; nothing when the key is absent or holds no text.
std::optional<QString> text(const QString& key);

template <typename E> E enumValue(const QString& key, E fallback)
{
    const auto raw = text(key);
    if (!raw) {
        return fallback;
    }
    return fromRawValue<E>(*raw).value_or(fallback);
}

// Maximum with lo first, then minimum with hi (a NaN ends up as lo).
double clamped(double value, double lo, double hi);
qint64 clamped(qint64 value, qint64 lo, qint64 hi);

void post(QLatin1String name);

// "#RRGGBB" in upper case, or nothing for anything that is not six hex digits
// with an optional leading "#".
std::optional<QString> normalizedHexColor(const std::optional<QString>& value);
// Trimmed, non-empty, unique under canonical equivalence, at most limit entries.
QStringList normalizedUniqueStringList(const QStringList& list, int limit);
QString normalizedFilenameTemplate(const std::optional<QString>& value, const QString& fallback);
// A stored folder: trimmed, tilde expanded, absolute and cleaned; the fallback
// when blank.
QString normalizedDirectoryPath(const std::optional<QString>& value, const QString& fallback);
QString documentsDirectory();

std::optional<QString> optionalColor(const QString& key);
void setOptionalColor(const QString& key, const std::optional<QString>& value);
QStringList stringList(const QString& key, int limit);
void setStringList(const QString& key, const QStringList& value, int limit);

} // namespace Defaults::detail
