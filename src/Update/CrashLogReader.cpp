/*
 * Finds, formats and deletes crash report files in the folders it is given. reports() lists one
 * folder and keeps the names that pass isReportName(); latestCrashFile() picks the newest across
 * the folders, and the path it returns can go to readableText(), which formats through
 * prettyJSON(). deleteAllLogs() applies the same name test to a listing of its own. No state is
 * kept, so every search reads the disk again.
 */
#include "Update/CrashLogReader.h"

#include "Platform/CrashReporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace CrashLogReader {

namespace {

// Regular files only: a link in the folder is never followed.
QFileInfoList reports(const QString& dir)
{
    QFileInfoList found;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (isReportName(entry.fileName())) {
            found.append(entry);
        }
    }
    return found;
}

} // namespace

QStringList diagnosticReportDirs()
{
    const QString folder = CrashReporter::reportFolderPath();
    return { folder, folder + QStringLiteral("/Retired") };
}

// The prefix is matched with its case, the suffix without. The suffix is what follows the last
// dot, so vistel-1.2.IPS is a report and vistel-1.ips.gz is not.
bool isReportName(const QString& fileName)
{
    if (!fileName.startsWith(QLatin1String("vistel-"))) {
        return false;
    }
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("ips") || suffix == QLatin1String("crash");
}

std::optional<Entry> latestCrashFile(const QStringList& dirs)
{
    std::optional<Entry> best;
    for (const QString& dir : dirs) {
        for (const QFileInfo& report : reports(dir)) {
            const QDateTime date = report.lastModified();
            // The first report is taken even without a valid date, so one is returned whenever
            // there is any. After that only a valid date replaces it, and only if the best has
            // none or is strictly older.
            if (!best || (date.isValid() && (!best->date.isValid() || date > best->date))) {
                best = Entry { report.filePath(), date };
            }
        }
    }
    return best;
}

QString readableText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Invalid UTF-8 becomes replacement characters.
    const QString text = QString::fromUtf8(file.readAll());
    if (QFileInfo(path).suffix().toLower() != QLatin1String("ips")) {
        return text;
    }
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd < 0) {
        return text;
    }
    const auto header = prettyJSON(text.left(lineEnd));
    if (!header) {
        return text;
    }
    const auto body = prettyJSON(text.mid(lineEnd + 1));
    if (!body) {
        return text;
    }
    return *header + QStringLiteral("\n\n") + *body;
}

void deleteAllLogs(const QStringList& dirs)
{
    for (const QString& dir : dirs) {
        // Unlike reports(), this listing includes links, broken ones through QDir::System;
        // removing a link leaves its target in place.
        const QStringList names = QDir(dir).entryList(QDir::Files | QDir::System, QDir::Unsorted);
        for (const QString& name : names) {
            if (isReportName(name)) {
                QFile::remove(QDir(dir).filePath(name));
            }
        }
    }
}

std::optional<QString> prettyJSON(const QString& text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        return std::nullopt;
    }
    // Objects keep their keys sorted; slashes are never escaped.
    QString pretty = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    // toJson() ends its text with a line feed, while readableText() puts its own blank line
    // between the parts.
    while (pretty.endsWith(QLatin1Char('\n'))) {
        pretty.chop(1);
    }
    return pretty;
}

} // namespace CrashLogReader
