#pragma once

#include <QString>

// The settings the history store reads on every use.
class HistorySettings {
public:
    virtual ~HistorySettings() = default;
    virtual bool historyCacheEnabled() const = 0;
    virtual bool clipboardTextCacheEnabled() const = 0;
    virtual int historyCacheLimit() const = 0;
    virtual int clipboardTextHistoryLimit() const = 0;
    // The folder recordings are saved in, and the default "record" folder.
    virtual QString recordingSaveDirectory() const = 0;
    virtual QString defaultRecordingDirectory() const = 0;
};
