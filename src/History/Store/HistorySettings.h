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

    enum class Setting { historyCacheEnabled, clipboardTextCacheEnabled, historyCacheLimit, clipboardTextHistoryLimit };
    // False while what is stored for the setting cannot be read as its own
    // kind (a damaged settings file, an entry of another kind or shape): its
    // getter then gives the default or a coerced value, and nothing is
    // removed on the strength of that.
    virtual bool isReadable(Setting setting) const
    {
        (void)setting;
        return true;
    }
    // The folder recordings are saved in, and the default "record" folder.
    virtual QString recordingSaveDirectory() const = 0;
    virtual QString defaultRecordingDirectory() const = 0;
};
