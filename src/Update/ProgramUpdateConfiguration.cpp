/*
 * Gathers what the update checker needs from the build, from Qt and from the running process. The
 * installer's environment is filled in completely before the installer is made from it.
 */
#include "Update/ProgramUpdateConfiguration.h"

#include "Platform/InstallLocation.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Update/SwapHelper.h"
#include "Update/UpdateInstaller.h"

#include <QCoreApplication>
#include <QDesktopServices>

#include <unistd.h>

namespace ProgramUpdateConfiguration {

UpdateChecker::Configuration make(const QString& currentVersion)
{
    // The clock is left unset here; the UpdateChecker constructor puts in the system time.
    UpdateChecker::Configuration configuration;
    configuration.apiBase = QUrl(QStringLiteral(VISTEL_UPDATE_API_BASE));
    configuration.webBase = QUrl(QStringLiteral(VISTEL_UPDATE_WEB_BASE));
    configuration.repo = QStringLiteral(VISTEL_UPDATE_REPOSITORY);
    configuration.currentVersion = currentVersion;
    configuration.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    configuration.terminate = [] { QCoreApplication::quit(); };

    const InstallLocation install = InstallLocation::current();
    UpdateInstaller::Environment environment;
    // On a disk: an archive and the release unpacked from it are hundreds of
    // megabytes, which the memory-backed runtime folder would hold in RAM.
    environment.workRoot = PrivateRuntimeFolder::cachePath().value_or(QString());
    environment.prefix = install.prefix;
    // Without a work folder there is nowhere to unpack a release, so an empty workRoot turns
    // self-update off even where the install would allow it.
    environment.canSelfUpdate = install.canSelfUpdate() && !environment.workRoot.isEmpty();
    environment.processId = ::getpid();
    environment.spawnSwapHelper
        = [](const QString& newRoot, const QString& prefix, qint64 pid, const QStringList& files, int probes) {
              // The request is filled by position, so these values must keep the order of the
              // fields in SwapHelper::Request.
              return SwapHelper::spawn({ newRoot, prefix, pid, files, probes });
          };
    configuration.installer = std::make_shared<UpdateInstaller>(environment);
    return configuration;
}

} // namespace ProgramUpdateConfiguration
