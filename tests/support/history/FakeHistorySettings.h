/*
 * Backs the history settings with public members, so that assigning to one changes what the next
 * getter call returns. The switches and limits are atomic and can change while another thread
 * reads them; the folders and `unreadable` are plain objects, to be set before that.
 */
#pragma once

#include "History/Store/HistorySettings.h"

#include <QString>

#include <atomic>
#include <set>

// History settings that a test or benchmark sets directly.
class FakeHistorySettings final : public HistorySettings {
public:
    std::atomic<bool> cacheEnabled { true };
    std::atomic<bool> textEnabled { true };
    std::atomic<int> cacheLimit { 10 };
    std::atomic<int> textLimit { 100 };
    // Settings whose stored value cannot be read.
    std::set<Setting> unreadable;
    QString recordingFolder;
    QString defaultRecordingFolder;

    bool historyCacheEnabled() const override { return cacheEnabled; }
    bool clipboardTextCacheEnabled() const override { return textEnabled; }
    int historyCacheLimit() const override { return cacheLimit; }
    int clipboardTextHistoryLimit() const override { return textLimit; }
    QString recordingSaveDirectory() const override { return recordingFolder; }
    QString defaultRecordingDirectory() const override { return defaultRecordingFolder; }
    // Independent of the getters: a setting listed in `unreadable` still returns its value there.
    bool isReadable(Setting setting) const override { return !unreadable.contains(setting); }
};
