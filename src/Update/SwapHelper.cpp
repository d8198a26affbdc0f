/*
 * Turns a request into a bash command line and starts it detached.
 */
#include "Update/SwapHelper.h"

#include "Platform/InstallSwap.h"

#include <QProcess>

namespace SwapHelper {

QStringList arguments(const Request& request)
{
    // After -c and the script, bash takes the next word as $0; the swap arguments start at $1.
    return QStringList { QStringLiteral("-c"), InstallSwap::script(), QStringLiteral("vistel-updater") }
    + InstallSwap::swapArguments(request.newRoot, request.prefix, request.processId, request.exitProbes, request.files);
}

bool spawn(const Request& request)
{
    if (request.processId <= 0) {
        return false;
    }
    return QProcess::startDetached(QStringLiteral("/bin/bash"), arguments(request));
}

} // namespace SwapHelper
