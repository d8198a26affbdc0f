/*
 * Replaces an install's files with a bash script that keeps a journal on disk, so that an
 * interrupted run can be finished or undone. swapArguments() describes a swap that waits for the
 * program to exit; recoverInterrupted() runs the same script when a journal is left over. The
 * journal's phase decides what recovery does: stage and undo go back, swap goes forward. The C++
 * code and the script share the journal's name, the argument order and the exit status, so these
 * must change together.
 */
#include "Platform/InstallSwap.h"

#include "Platform/FileNameBytes.h"

#include <QFileInfo>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program; it hands the child our environment.
extern char** environ;

namespace InstallSwap {

// A swap waits for the process to end, locks the bin folder and recovers any older journal. It
// then writes phase stage, puts each new file beside its target with a backup of the old one,
// writes phase swap, renames the new files into place, and removes the backups and last the
// journal. Files and folders are synced before the journal moves on to phase swap, so that phase
// promises that every new file is complete on disk. The journal itself is written under a
// temporary name and renamed, so it is replaced as a whole.
const QString& script()
{
    // Take bin/vistel, which exists (kind o), and share/extra, which does not (kind n). Staging
    // gives both a .vistel-update-new file, and bin/vistel a .vistel-update-old backup. If the run
    // is killed in phase swap after the first rename, recovery finds no new file for bin/vistel,
    // skips it and renames share/extra. In phase undo, the backup goes back over bin/vistel and
    // share/extra is deleted. The loops accept steps already done, so a recovery that is itself
    // interrupted can run again.
    static const QString text = QStringLiteral(R"SH(
set -u
MODE="$1"; shift
STEP=0
FILES=(); KINDS=(); PHASE=
step() {
    STEP=$((STEP + 1))
    if [ "$STEP" = "${VISTEL_SWAP_STOP_AT:-}" ]; then
        kill -KILL $$
    fi
}
setup() {
    OLD="$1"; BIN="$OLD/bin"; JOURNAL="$BIN/.vistel-update-journal"
    NEWSUF=".vistel-update-new"; OLDSUF=".vistel-update-old"
    HEADER="vistel-update-journal 2"
}
valid() {
    case "$1" in
        '' | /* | *..* | *$'\n'*) return 1 ;;
    esac
}
lock() {
    exec 9<"$BIN" && flock -w 300 9
}
start() {
    exec 9<&- 8<&-
    nohup "$OLD/bin/vistel" >/dev/null 2>&1 &
}
# The journal ends in a line with the checksum and length of every line
# before it, so that one cut short or damaged anywhere is told from a whole
# one. A journal without the header line is of the earlier format, which
# has no end line.
write_journal() {
    local i body
    body="$(
        printf '%s\n' "$HEADER"
        printf 'phase %s\n' "$PHASE"
        for i in "${!FILES[@]}"; do
            printf '%s %s\n' "${KINDS[$i]}" "${FILES[$i]}"
        done
    )"
    {
        printf '%s\n' "$body"
        printf 'end %s\n' "$(printf '%s\n' "$body" | cksum)"
    } >"$JOURNAL.tmp" && sync -- "$JOURNAL.tmp" || return 1
    step
    mv -fT -- "$JOURNAL.tmp" "$JOURNAL" && sync -- "$BIN"
}
read_journal() {
    local kind rel first count=0 line=0
    IFS= read -r first <"$JOURNAL" || return 1
    if [ "$first" = "$HEADER" ]; then
        count="$(wc -l <"$JOURNAL")" || return 1
        [ "$count" -ge 3 ] || return 1
        [ "$(tail -n 1 -- "$JOURNAL")" = "end $(head -n "$((count - 1))" -- "$JOURNAL" | cksum)" ] || return 1
    fi
    while IFS=' ' read -r kind rel; do
        line=$((line + 1))
        if [ "$count" -gt 0 ] && { [ "$line" = 1 ] || [ "$line" = "$count" ]; }; then
            continue
        fi
        case "$kind" in
            phase) PHASE="$rel" ;;
            o | n) valid "$rel" || return 1; KINDS+=("$kind"); FILES+=("$rel") ;;
            *) return 1 ;;
        esac
    done <"$JOURNAL"
    case "$PHASE" in
        stage | swap | undo) ;;
        *) return 1 ;;
    esac
}
sync_folders() {
    local i folder folders=("$BIN")
    for i in "${!FILES[@]}"; do
        folder="$OLD/${FILES[$i]}"
        folder="${folder%/*}"
        [ -d "$folder" ] && folders+=("$folder")
    done
    sync -- "${folders[@]}"
}
end_journal() {
    sync_folders && rm -f -- "$JOURNAL" "$JOURNAL.tmp" && sync -- "$BIN"
}
# Each new file beside its target, synced, and a backup of each old one.
stage_all() {
    local i p
    for i in "${!FILES[@]}"; do
        p="$OLD/${FILES[$i]}"
        [ -d "${p%/*}" ] || mkdir -p -- "${p%/*}" || return 1
        cp -p -- "$NEW/${FILES[$i]}" "$p$NEWSUF" || return 1
        sync -- "$p$NEWSUF" || return 1
        if [ "${KINDS[$i]}" = o ]; then
            rm -f -- "$p$OLDSUF"
            if ! ln -- "$p" "$p$OLDSUF" 2>/dev/null; then
                cp -p -- "$p" "$p$OLDSUF" && sync -- "$p$OLDSUF" || return 1
            fi
        fi
        step
    done
    sync_folders
}
# Puts the old files back. While staging nothing live changed: only the
# temporary files and backups go (a backup copy may be partial then).
rollback() {
    local i p failed=0
    if [ "$PHASE" = swap ]; then
        PHASE=undo
        write_journal || return 1
        step
    fi
    for i in "${!FILES[@]}"; do
        p="$OLD/${FILES[$i]}"
        rm -f -- "$p$NEWSUF" || failed=1
        if [ "$PHASE" = stage ]; then
            rm -f -- "$p$OLDSUF" || failed=1
        elif [ "${KINDS[$i]}" = n ]; then
            rm -f -- "$p" || failed=1
        elif [ -e "$p$OLDSUF" ] || [ -L "$p$OLDSUF" ]; then
            if [ "$p" -ef "$p$OLDSUF" ]; then
                rm -f -- "$p$OLDSUF" || failed=1
            else
                mv -fT -- "$p$OLDSUF" "$p" || failed=1
            fi
        fi
        step
    done
    [ "$failed" = 0 ] && end_journal
}
# Renames every new file over its target; the backups go only once all are in.
finish_swap() {
    local i p
    for i in "${!FILES[@]}"; do
        p="$OLD/${FILES[$i]}"
        if [ -e "$p$NEWSUF" ]; then
            if ! mv -fT -- "$p$NEWSUF" "$p"; then
                rollback
                return 1
            fi
        fi
        step
    done
    if ! sync_folders; then
        rollback
        return 1
    fi
    for i in "${!FILES[@]}"; do
        rm -f -- "$OLD/${FILES[$i]}$OLDSUF"
        step
    done
    end_journal
    return 0
}
recover() {
    rm -f -- "$JOURNAL.tmp"
    [ -e "$JOURNAL" ] || return 0
    FILES=(); KINDS=(); PHASE=
    if ! read_journal; then
        echo "vistel-updater: cannot read $JOURNAL" >&2
        return 3
    fi
    if [ "$PHASE" = swap ]; then
        finish_swap
    else
        rollback
    fi
    [ ! -e "$JOURNAL" ]
}
# The start time of process $1 in clock ticks since boot; nothing once it
# has ended (a zombie has). With it, a process that takes the number later
# is not taken for the program.
started() {
    local stat
    { IFS= read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    set -- ${stat##*) }
    [ "$1" = Z ] || printf '%s' "${20}"
}
alive() {
    if [ -z "$START" ]; then
        kill -0 "$PID" 2>/dev/null
        return
    fi
    [ "$(started "$PID")" = "$START" ]
}
# Leaves the install as it is now and starts its program.
abandon() {
    rm -rf -- "$WORK"
    start
    exit 1
}
swap() {
    NEW="$1"; PID="$3"; PROBES="$4"; setup "$2"; shift 4
    WORK="${NEW%/*}"
    case "$PID$PROBES" in
        '' | *[!0-9]*) exit 1 ;;
    esac
    [ "$PID" -gt 0 ] || exit 1
    # The work folder is ours while we run: the program's start-up clean-up
    # passes over it (its own look at the lock is brief, so wait that out).
    exec 8<"$WORK" && flock -w 30 8
    # Nothing is replaced while the program runs, however long it takes to
    # quit: quickly at first, then once a second.
    START="$(started "$PID")"
    local i=0 rel
    while alive; do
        if [ "$i" -lt "$PROBES" ]; then
            sleep 0.1
            i=$((i + 1))
        else
            sleep 1
        fi
    done
    if ! lock || ! recover; then
        abandon
    fi
    FILES=(); KINDS=()
    for rel in "$@"; do
        valid "$rel" || abandon
        FILES+=("$rel")
        if [ -e "$OLD/$rel" ] || [ -L "$OLD/$rel" ]; then KINDS+=(o); else KINDS+=(n); fi
    done
    PHASE=stage
    if ! write_journal; then
        rollback
        abandon
    fi
    step
    if ! stage_all; then
        rollback
        abandon
    fi
    PHASE=swap
    if ! write_journal; then
        rollback
        abandon
    fi
    step
    finish_swap
    local status=$?
    rm -rf -- "$WORK"
    start
    exit "$status"
}
case "$MODE" in
    swap)
        swap "$@"
        ;;
    recover)
        setup "$1"
        [ -e "$JOURNAL" ] || [ -e "$JOURNAL.tmp" ] || exit 0
        lock || exit 1
        recover
        ;;
    *)
        exit 2
        ;;
esac
)SH");
    // Two points of the script are easy to miss. A backup is a hard link where possible, and
    // rename() does nothing between two links to one file, so the rollback deletes such a backup
    // instead of moving it. The backups go only after all renames are done and their folders
    // synced, because a failure before that still needs them.
    return text;
}

// The script deletes the parent folder of newRoot when it is done, so that folder must hold
// nothing but the update. An exitProbes of 50 means 50 checks at 0.1 s intervals, about 5 s, and
// then one a second without limit.
QStringList swapArguments(
    const QString& newRoot, const QString& prefix, qint64 processId, int exitProbes, const QStringList& relativePaths)
{
    QStringList list { QStringLiteral("swap"), newRoot, prefix, QString::number(processId),
        QString::number(exitProbes) };
    // The paths come last because the script takes everything after its fixed arguments as files.
    // It refuses one that is empty, starts with a slash, or contains ".." or a line break.
    list += relativePaths;
    return list;
}

QStringList recoverArguments(const QString& prefix)
{
    return { QStringLiteral("recover"), prefix };
}

namespace {

// The script's exit status for a journal it cannot read.
constexpr int kJournalDamagedStatus = 3;

QString journalPath(const QString& prefix)
{
    // Must be the same path as JOURNAL in the script.
    return prefix + QStringLiteral("/bin/") + QLatin1String(journalName);
}

} // namespace

bool hasJournal(const QString& prefix)
{
    const QString journal = journalPath(prefix);
    // A temporary file alone means the run stopped before its first journal was in place; recovery
    // then only deletes it.
    return QFileInfo::exists(journal) || QFileInfo::exists(journal + QStringLiteral(".tmp"));
}

Recovery recoverInterrupted(const QString& prefix)
{
    // An ordinary start ends here without starting a process.
    if (prefix.isEmpty() || !hasJournal(prefix)) {
        return Recovery::whole;
    }
    // Runs the script and waits; no Qt event loop exists yet when the
    // program starts.
    std::vector<QByteArray> bytes { "/bin/bash", "-c", script().toUtf8(), "vistel-updater" };
    // With bash -c, the word after the script becomes $0, so these arguments start at $1, where
    // the script reads its mode.
    for (const QString& argument : recoverArguments(prefix)) {
        bytes.push_back(FileNameBytes::encode(argument));
    }
    // Points into the byte arrays above, which must stay alive and unchanged until the spawn.
    std::vector<char*> argv;
    for (QByteArray& argument : bytes) {
        argv.push_back(argument.data());
    }
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, "/bin/bash", nullptr, nullptr, argv.data(), environ) != 0) {
        return Recovery::stuck;
    }
    int status = 0;
    // A signal can interrupt the wait while the script still runs, so EINTR waits again.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return Recovery::stuck;
        }
    }
    // Kept apart from other failures: the script left the journal in place because it could not
    // tell what to finish or undo.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kJournalDamagedStatus) {
        return Recovery::journalDamaged;
    }
    // Whole covers both an update that was finished and one that was undone. Exit status 0 must go
    // with a journal that is gone; a script killed by a signal counts as stuck.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !hasJournal(prefix) ? Recovery::whole : Recovery::stuck;
}

} // namespace InstallSwap
