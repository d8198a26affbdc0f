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
//
// A file that cannot be read as settings (a slip of a hand edit, a cut or
// foreign file) is never written over: reads keep what the last readable
// version held (defaults when none was read), changes stay in memory until
// the file is mended, and the damage is told once. A file that is being
// rewritten in place is read again once its writer is done before it counts
// as damaged. Only what cannot be a settings file at all (a FIFO, a device,
// a folder, a huge file) is moved aside at start.
//
// An entry of a kind or shape this build does not know (a newer version may
// have written it) is kept in the file through every write until its key is
// set or removed; its key reads as absent and cannot be read. An entry of a
// known kind that is not the kind its key is asked for (canReadAs) is told
// once, the first time it is asked for.
class JsonFileUserDefaults final : public UserDefaults {
public:
    static constexpr std::chrono::milliseconds defaultLockWait { 2000 };
    // How long a file that does not read must stay as it is before it counts
    // as damaged: a writer may be in the middle of rewriting it in place.
    static constexpr std::chrono::milliseconds defaultRestBeforeDamage { 300 };

    explicit JsonFileUserDefaults(const QString& path, std::chrono::milliseconds lockWait = defaultLockWait,
        std::chrono::milliseconds restBeforeDamage = defaultRestBeforeDamage);
    ~JsonFileUserDefaults() override;

    std::optional<Value> object(const QString& key) const override;
    void set(const QString& key, const Value& value) override;
    void remove(const QString& key) override;
    bool canRead(const QString& key) const override;
    bool canReadAs(const QString& key, Kind kind) const override;
    void setDamageHandler(std::function<void(const Damage&)> handler) override;

    QString path() const;
    // Whether a change is still waiting for the lock.
    bool hasUnwrittenChanges() const;

    // $XDG_CONFIG_HOME/vistel/defaults.json
    static QString defaultPath();

private:
    struct State;
    std::unique_ptr<State> state_;
};
