/*
 * Forwards the crash log interface to the CrashLogReader functions and holds no state.
 */
#include "Settings/CrashLogReaderSource.h"

#include "Update/CrashLogReader.h"

std::optional<CrashLogSource::Entry> CrashLogReaderSource::latestCrashFile() const
{
    const auto entry = CrashLogReader::latestCrashFile();
    if (!entry) {
        return std::nullopt;
    }
    // Copies the reader's result into the interface's own Entry type.
    return Entry { entry->path, entry->date };
}

QString CrashLogReaderSource::readableText(const QString& path) const
{
    return CrashLogReader::readableText(path);
}

void CrashLogReaderSource::deleteAllLogs()
{
    CrashLogReader::deleteAllLogs();
}
