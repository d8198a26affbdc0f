/*
 * Supplies the shared steps for reading, normalising and writing settings. Scalar readers check
 * for the entry and return the caller's fallback when it is missing. Colours and string lists go
 * through the same normalisation in both directions, so a malformed entry is filtered on reading
 * and does not get written by these setters. A value that normalises to nothing removes its key,
 * which makes empty and missing look alike to readers.
 */
#include "Utilities/DefaultsReading.h"

#include "Platform/NotificationCenter.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace Defaults::detail {

UserDefaults& db()
{
    return UserDefaults::standard();
}

bool isAbsent(const QString& key)
{
    UserDefaults& d = db();
    return !d.contains(key) && d.canRead(key);
}

bool flag(const QString& key, bool fallback)
{
    UserDefaults& d = db();
    // The presence test tells a stored false from a missing entry, which matters where the
    // fallback is true.
    return d.contains(key) ? d.boolForKey(key) : fallback;
}

double number(const QString& key, double fallback)
{
    UserDefaults& d = db();
    return d.contains(key) ? d.doubleForKey(key) : fallback;
}

qint64 integer(const QString& key, qint64 fallback)
{
    UserDefaults& d = db();
    return d.contains(key) ? d.integerForKey(key) : fallback;
}

std::optional<QString> text(const QString& key)
{
    return db().stringForKey(key);
}

double clamped(double value, double lo, double hi)
{
    // The argument order matters: std::max returns its first argument when the comparison fails,
    // so a NaN becomes lo. With the two swapped, the NaN would pass through.
    return std::min(std::max(lo, value), hi);
}

qint64 clamped(qint64 value, qint64 lo, qint64 hi)
{
    return std::min(std::max(lo, value), hi);
}

void post(QLatin1String name)
{
    NotificationCenter::defaultCenter().post(QString(name));
}

std::optional<QString> normalizedHexColor(const std::optional<QString>& value)
{
    if (!value) {
        return std::nullopt;
    }
    // Trimming comes first so that a "#" after leading blanks is still found, and upper case lets
    // the digit test below look for A to F alone. " #ff3b30 " becomes "#FF3B30".
    QString s = value->trimmed().toUpper();
    if (s.startsWith(QLatin1Char('#'))) {
        s.remove(0, 1);
    }
    if (s.size() != 6) {
        return std::nullopt;
    }
    // One "#" at most has been removed, so "##FF3B3" has the right length here but fails on its
    // second "#". The ranges are plain ASCII, which also refuses digits of other scripts.
    for (const QChar c : std::as_const(s)) {
        const bool hex
            = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex) {
            return std::nullopt;
        }
    }
    return QLatin1Char('#') + s;
}

// The first of several equal entries wins and order is kept. Case counts as a difference. With
// limit 2, " a", "a", "", "b", "c" gives "a", "b".
QStringList normalizedUniqueStringList(const QStringList& list, int limit)
{
    QStringList result;
    QStringList seen; // canonical forms of the taken entries
    for (const QString& entry : list) {
        // Counts taken entries, so blanks and duplicates do not use up the limit. A limit of zero
        // or less gives an empty list.
        if (result.size() >= limit) {
            break;
        }
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        // An accented letter may be one code point or a letter plus a combining mark; the composed
        // form makes the two compare equal. The result keeps the spelling as entered.
        const QString canonical = trimmed.normalized(QString::NormalizationForm_C);
        if (seen.contains(canonical)) {
            continue;
        }
        seen.append(canonical);
        result.append(trimmed);
    }
    return result;
}

QString normalizedFilenameTemplate(const std::optional<QString>& value, const QString& fallback)
{
    const QString trimmed = value ? value->trimmed() : QString();
    // The fallback is returned as given, without trimming.
    return trimmed.isEmpty() ? fallback : trimmed;
}

namespace {

QString standardizedPath(const QString& path)
{
    QString expanded = path;
    if (expanded == QLatin1String("~")) {
        expanded = QDir::homePath();
    } else if (expanded.startsWith(QLatin1String("~/"))) {
        // Dropping just the tilde keeps the slash that joins the rest to the home folder. A path
        // such as "~name/x" is not expanded and counts as relative.
        expanded = QDir::homePath() + expanded.mid(1);
    }
    // A relative path is resolved against the process's current directory, so its result depends
    // on where the program runs.
    if (QDir::isRelativePath(expanded)) {
        expanded = QDir::current().absoluteFilePath(expanded);
    }
    // Cleaning works on the text alone: "/a/b/../c/" becomes "/a/c", without following links or
    // asking whether the folder exists.
    return QDir::cleanPath(expanded);
}

} // namespace

QString normalizedDirectoryPath(const std::optional<QString>& value, const QString& fallback)
{
    const QString trimmed = value ? value->trimmed() : QString();
    return standardizedPath(trimmed.isEmpty() ? fallback : trimmed);
}

QString documentsDirectory()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty string when it cannot determine the location; the folder is then assumed
    // under the home directory. It is not created here.
    if (!documents.isEmpty()) {
        return QDir::cleanPath(documents);
    }
    return QDir::cleanPath(QDir::homePath() + QLatin1String("/Documents"));
}

std::optional<QString> optionalColor(const QString& key)
{
    return normalizedHexColor(text(key));
}

void setOptionalColor(const QString& key, const std::optional<QString>& value)
{
    if (const auto normalized = normalizedHexColor(value)) {
        db().setString(key, *normalized);
    } else {
        db().remove(key);
    }
}

QStringList stringList(const QString& key, int limit)
{
    // Normalised on reading too, so a stored list that is longer than the limit or holds
    // duplicates is cut down for the caller.
    return normalizedUniqueStringList(db().stringArrayForKey(key).value_or(QStringList()), limit);
}

void setStringList(const QString& key, const QStringList& value, int limit)
{
    const QStringList normalized = normalizedUniqueStringList(value, limit);
    if (normalized.isEmpty()) {
        db().remove(key);
    } else {
        db().setStringList(key, normalized);
    }
}

} // namespace Defaults::detail
