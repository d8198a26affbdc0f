#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes a short report when the program dies of a fatal signal (segmentation
// fault, bus error, illegal instruction, arithmetic error, abort): the
// program's name, version, process id, signal, time and the stack's code
// addresses; never the environment or the contents of memory. The report is
// "vistel-<UTC time>.crash", mode 0600, in the user's private crash folder.
namespace CrashReporter {

// $XDG_STATE_HOME/vistel/crashes (~/.local/state when the variable is unset
// or not absolute); not created.
QString reportFolderPath();
// The same folder, created private (0700, ours, reached without a symlink).
std::optional<QString> prepareReportFolder();

// Installs the handler for the whole process. The folder and version are
// copied now: the handler itself allocates nothing and calls only functions
// that are safe in a signal handler. False when the folder path is too long.
bool install(const QString& folder, const QByteArray& version);

} // namespace CrashReporter
