#pragma once

#include <QString>
#include <QStringList>

// Starts the script that outlives the program and puts a new install in place
// of the running one (InstallSwap): it waits for the program to end,
// replacing nothing while it runs however long it takes to quit, swaps the
// files, deletes the work folder and starts the (new or old) program. It
// holds a lock on the work folder while it runs.
namespace SwapHelper {

inline constexpr int defaultExitProbes = 150;

struct Request {
    // The unpacked install; its parent (the work folder) is deleted at the end.
    QString newRoot;
    // The prefix of the running install.
    QString prefix;
    qint64 processId = 0;
    // Relative paths of the files to replace (InstallLayout).
    QStringList files;
    // Probes 0.1 s apart while waiting for the process to end; it is
    // probed once a second after these.
    int exitProbes = defaultExitProbes;
};

// The program and arguments that run the script.
QStringList arguments(const Request& request);
// Starts the script detached; false when it could not be started.
bool spawn(const Request& request);

} // namespace SwapHelper
