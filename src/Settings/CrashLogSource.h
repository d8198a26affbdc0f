#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The program's own crash reports, newest first, as the About tab shows them.
class CrashLogSource {
public:
    struct Entry {
        QString path;
        QDateTime date;
    };

    virtual ~CrashLogSource() = default;

    virtual std::optional<Entry> latestCrashFile() const = 0;
    // The report as readable text (a read failure gives a line saying so).
    virtual QString readableText(const QString& path) const = 0;
    virtual void deleteAllLogs() = 0;
};
