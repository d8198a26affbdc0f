#include "History/Store/DefaultsHistorySettings.h"

#include "Utilities/Defaults.h"

bool DefaultsHistorySettings::historyCacheEnabled() const
{
    return Defaults::historyCacheEnabled();
}

bool DefaultsHistorySettings::clipboardTextCacheEnabled() const
{
    return Defaults::clipboardTextCacheEnabled();
}

int DefaultsHistorySettings::historyCacheLimit() const
{
    return Defaults::historyCacheLimit();
}

int DefaultsHistorySettings::clipboardTextHistoryLimit() const
{
    return Defaults::clipboardTextHistoryLimit();
}

QString DefaultsHistorySettings::recordingSaveDirectory() const
{
    return Defaults::recordingSaveDirectory();
}

QString DefaultsHistorySettings::defaultRecordingDirectory() const
{
    return Defaults::defaultRecordingSaveDirectory();
}
