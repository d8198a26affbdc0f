#pragma once

#include <QString>
#include <QStringList>

// The script that outlives the program and puts a new install in place of
// the running one: it waits for the program to end (and replaces nothing if it
// does not), moves each replaced file aside as a backup, copies the new file
// in, and on a failed copy restores every backup; then it deletes the work
// folder and starts the (new or restored) program. Every path reaches it as an
// argument, never inside its text.
namespace SwapHelper {

inline constexpr int defaultExitProbes = 150;

const QString& script();

struct Request {
    // The unpacked install; its parent (the work folder) is deleted at the end.
    QString newRoot;
    // The prefix of the running install.
    QString prefix;
    qint64 processId = 0;
    // Relative paths of the files to replace (InstallLayout).
    QStringList files;
    // Probes 0.1 s apart while waiting for the process to end.
    int exitProbes = defaultExitProbes;
};

// The program and arguments that run the script.
QStringList arguments(const Request& request);
// Starts the script detached; false when it could not be started.
bool spawn(const Request& request);

} // namespace SwapHelper
