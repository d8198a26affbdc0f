#pragma once

#include <QString>
#include <QStringList>

// Replaces files of an install so that an interruption at any point (a kill,
// a crash, a power cut) leaves either the old files or the new ones, never a
// mix. A journal in <prefix>/bin lists the files and the phase, and ends in
// a checksum of the lines before, so that a damaged or cut journal is never
// taken for a whole one:
//   stage  each new file is copied beside its target under a temporary name
//          and synced; each old file gets a backup link; nothing live changed
//   swap   every temporary file is complete: renames move them over the old
//          files one by one
//   undo   the backups are being put back
// Recovery, run before the program starts, finishes a swap phase and rolls
// every other phase back; it takes the same lock as the swap, so it waits for
// a swap that is still running. The work is done by a bash script that takes
// every path as an argument, never inside its text.
namespace InstallSwap {

// Beside each replaced file while a swap runs.
inline constexpr const char* newSuffix = ".vistel-update-new";
inline constexpr const char* backupSuffix = ".vistel-update-old";
// In <prefix>/bin.
inline constexpr const char* journalName = ".vistel-update-journal";
// When set, the script kills itself at that step (counted from 1); tests use
// it to interrupt a swap at every step.
inline constexpr const char* stopAtStepVariable = "VISTEL_SWAP_STOP_AT";

const QString& script();

// The script's arguments (after "-c" and the script) that swap the files
// `relativePaths` of newRoot into prefix once process processId has ended,
// however long that takes (probing it `exitProbes` times 0.1 s apart, then
// once a second), and then start the program.
QStringList swapArguments(
    const QString& newRoot, const QString& prefix, qint64 processId, int exitProbes, const QStringList& relativePaths);
QStringList recoverArguments(const QString& prefix);

// Whether a swap left its journal in prefix.
bool hasJournal(const QString& prefix);

enum class Recovery {
    // No journal is left: the install is wholly old or wholly new.
    whole,
    // The journal is damaged or cut short: nothing was touched, and what
    // is in the prefix may be a mix of two versions.
    journalDamaged,
    // The files could not all be put in place (or the script could not run).
    stuck,
};

// Finishes or rolls back a swap interrupted in prefix, waiting for it. Does
// nothing without a journal.
Recovery recoverInterrupted(const QString& prefix);

} // namespace InstallSwap
