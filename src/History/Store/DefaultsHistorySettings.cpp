/*
 * Answers the history's questions about its settings by asking Defaults anew on each call, so a
 * changed setting shows at the next read and no copy is kept here. The value getters do not tell a
 * stored value from a failed read. A caller for whom that matters asks isReadable first, which
 * checks the key behind the setting.
 */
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

bool DefaultsHistorySettings::isReadable(Setting setting) const
{
    // Without a default label the compiler can warn when Setting gains a value that has no case
    // here; until then such a value counts as unreadable.
    switch (setting) {
    case Setting::historyCacheEnabled:
        return Defaults::canRead(Defaults::historyCacheEnabledKey);
    case Setting::clipboardTextCacheEnabled:
        return Defaults::canRead(Defaults::clipboardTextCacheEnabledKey);
    case Setting::historyCacheLimit:
        return Defaults::canRead(Defaults::historyCacheLimitKey);
    case Setting::clipboardTextHistoryLimit:
        return Defaults::canRead(Defaults::clipboardTextHistoryLimitKey);
    }
    return false;
}
