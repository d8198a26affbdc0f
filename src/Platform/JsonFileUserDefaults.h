#pragma once

#include "Platform/UserDefaults.h"

// The settings file of the current user: one JSON document whose values keep
// their kind. Reads are served from memory and reloaded when the file changes
// on disk (the agent is a second process that may write it); every write goes
// through at once, atomically, under a lock shared by all processes.
class JsonFileUserDefaults final : public UserDefaults {
public:
    explicit JsonFileUserDefaults(const QString& path);
    ~JsonFileUserDefaults() override;

    std::optional<Value> object(const QString& key) const override;
    void set(const QString& key, const Value& value) override;
    void remove(const QString& key) override;

    QString path() const;

    // $XDG_CONFIG_HOME/vistel/defaults.json
    static QString defaultPath();

private:
    struct State;
    std::unique_ptr<State> state_;
};
