#include "Update/SwapHelper.h"

#include <QProcess>

namespace SwapHelper {

const QString& script()
{
    static const QString text = QStringLiteral(R"SH(
NEW="$1"; OLD="$2"; PID="$3"; PROBES="$4"; shift 4
case "$PID" in
    '' | *[!0-9]* | 0) exit 1 ;;
esac
i=0
while [ "$i" -lt "$PROBES" ] && kill -0 "$PID" 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
done
WORK="$(dirname -- "$NEW")"
if kill -0 "$PID" 2>/dev/null; then
    # The program still runs: replace nothing.
    rm -rf -- "$WORK"
    exit 1
fi
SUFFIX=".vistel-backup-$PID"
moved=()
restore() {
    for rel in "${moved[@]}"; do
        rm -f -- "$OLD/$rel"
        if [ -e "$OLD/$rel$SUFFIX" ] || [ -L "$OLD/$rel$SUFFIX" ]; then
            mv -f -- "$OLD/$rel$SUFFIX" "$OLD/$rel"
        fi
    done
}
for rel in "$@"; do
    if [ -e "$OLD/$rel" ] || [ -L "$OLD/$rel" ]; then
        if ! mv -f -- "$OLD/$rel" "$OLD/$rel$SUFFIX"; then
            restore
            rm -rf -- "$WORK"
            exit 1
        fi
    fi
    moved+=("$rel")
    if ! mkdir -p -- "$(dirname -- "$OLD/$rel")" || ! cp -p -- "$NEW/$rel" "$OLD/$rel"; then
        restore
        rm -rf -- "$WORK"
        nohup "$OLD/bin/vistel" >/dev/null 2>&1 &
        exit 1
    fi
done
for rel in "${moved[@]}"; do
    rm -f -- "$OLD/$rel$SUFFIX"
done
rm -rf -- "$WORK"
nohup "$OLD/bin/vistel" >/dev/null 2>&1 &
exit 0
)SH");
    return text;
}

QStringList arguments(const Request& request)
{
    QStringList list { QStringLiteral("-c"), script(), QStringLiteral("vistel-updater"), request.newRoot,
        request.prefix, QString::number(request.processId), QString::number(request.exitProbes) };
    list += request.files;
    return list;
}

bool spawn(const Request& request)
{
    if (request.processId <= 0) {
        return false;
    }
    return QProcess::startDetached(QStringLiteral("/bin/bash"), arguments(request));
}

} // namespace SwapHelper
