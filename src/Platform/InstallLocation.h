#pragma once

#include <QString>

// Where the running program is installed: the folder that holds bin/vistel
// (a prefix such as ~/.local). A self-update replaces the program's own files
// in a prefix the user can write to; an install under /usr belongs to the
// system's package manager and is never replaced.
struct InstallLocation {
    QString prefix;

    // The prefix of the running executable; empty when it does not live in a
    // folder named "bin".
    static InstallLocation current();

    // The desktop entry that marks a finished install (a build tree has none).
    static QString desktopEntryPath(const QString& prefix);
    bool isSystemWide() const;
    bool isWritable() const;
    // Installed (desktop entry present), not system-wide, writable.
    bool canSelfUpdate() const;
};
