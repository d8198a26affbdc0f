#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The program's crash reports: the newest one, its readable text, and
// deleting them all. A report is a file named "vistel-…" ending in ".ips" or
// ".crash" (any letter case) in the crash folder or its "Retired" folder.
// Nothing here fails: missing folders and unreadable files give nothing.
namespace CrashLogReader {

struct Entry {
    QString path;
    // The modification time; invalid when the file system gave none.
    QDateTime date;
};

// The crash folder, then its "Retired" folder.
QStringList diagnosticReportDirs();

bool isReportName(const QString& fileName);
// Ties go to the report found first: the main folder before "Retired".
std::optional<Entry> latestCrashFile(const QStringList& dirs = diagnosticReportDirs());
// ".ips" reports (a JSON header line, then a JSON body) are pretty-printed
// when both parts parse; anything else is shown as it is.
QString readableText(const QString& path);
void deleteAllLogs(const QStringList& dirs = diagnosticReportDirs());
// Indented, keys sorted, slashes unescaped, integers kept exact; none when the
// text is no JSON object or array.
std::optional<QString> prettyJSON(const QString& text);

} // namespace CrashLogReader
