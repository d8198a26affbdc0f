#pragma once

#include "Settings/CrashLogSource.h"

// The About tab's crash card over the program's own crash folder.
class CrashLogReaderSource final : public CrashLogSource {
public:
    std::optional<Entry> latestCrashFile() const override;
    QString readableText(const QString& path) const override;
    void deleteAllLogs() override;
};
