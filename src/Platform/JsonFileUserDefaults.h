#pragma once

#include "Platform/UserDefaults.h"

#include <chrono>

// The settings file of the current user: one JSON document whose values keep
// their kind. Reads are served from memory and reloaded when the file changes
// on disk (the agent is a second process that may write it); every write goes
// through at once, atomically, under a lock shared by all processes. The file
// is never written without that lock: while another process holds it longer
// than lockWait, a change stays in memory and is written at the next chance
// (the next write or read, or when this object ends).
class JsonFileUserDefaults final : public UserDefaults {
public:
    static constexpr std::chrono::milliseconds defaultLockWait { 2000 };

    explicit JsonFileUserDefaults(const QString& path, std::chrono::milliseconds lockWait = defaultLockWait);
    ~JsonFileUserDefaults() override;

    std::optional<Value> object(const QString& key) const override;
    void set(const QString& key, const Value& value) override;
    void remove(const QString& key) override;

    QString path() const;
    // Whether a change is still waiting for the lock.
    bool hasUnwrittenChanges() const;

    // $XDG_CONFIG_HOME/vistel/defaults.json
    static QString defaultPath();

private:
    struct State;
    std::unique_ptr<State> state_;
};
