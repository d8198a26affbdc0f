#pragma once

#include <QString>

// Where the running program is installed: the folder that holds bin/vistel,
// the program users start, and libexec/vistel/vistel-app, the application it
// hands over to (a prefix such as ~/.local). A self-update replaces the program's own files
// in a prefix the user can write to; an install under /usr belongs to the
// system's package manager and is never replaced.
struct InstallLocation {
    QString prefix;
    // The folder the system's own folders (/usr) are found under.
    QString systemRoot = QStringLiteral("/");

    // The prefix of the running executable; empty when it lives neither in a
    // folder named "bin" nor in "libexec/vistel".
    static InstallLocation current();
    // The same for the executable at executablePath.
    static InstallLocation of(const QString& executablePath);
    // What starts the program of executablePath again (autostart): bin/vistel
    // of its prefix, or the executable itself outside an install layout.
    static QString programPath(const QString& executablePath);

    // The desktop entry that marks a finished install (a build tree has none).
    static QString desktopEntryPath(const QString& prefix);
    bool isSystemWide() const;
    bool isWritable() const;
    // Installed (desktop entry present), not system-wide, writable.
    bool canSelfUpdate() const;
};
