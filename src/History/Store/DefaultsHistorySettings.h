/*
 * Serves the history settings straight from the settings store, behind the HistorySettings
 * interface, so that code using the interface does not depend on where the values are kept.
 */
#pragma once

#include "History/Store/HistorySettings.h"

// The history settings as the settings store holds them.
class DefaultsHistorySettings final : public HistorySettings {
public:
    bool historyCacheEnabled() const override;
    bool clipboardTextCacheEnabled() const override;
    int historyCacheLimit() const override;
    int clipboardTextHistoryLimit() const override;
    QString recordingSaveDirectory() const override;
    QString defaultRecordingDirectory() const override;
    bool isReadable(Setting setting) const override;
};
