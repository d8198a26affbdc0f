#include "Agent/AgentCommand.h"
#include "Launcher/ApplicationHandoff.h"
#include "Launcher/InterruptedUpdateNotice.h"
#include "Launcher/PlatformChoice.h"
#include "Platform/FileNameBytes.h"

#include <QStringList>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const ApplicationHandoff::UpdateRecovery update = ApplicationHandoff::finishInterruptedUpdate();
    const bool whole = update.outcome == InstallSwap::Recovery::whole;
    if (argc < 2 || std::strcmp(argv[1], "agent") != 0) {
        // Never a mix of two versions: the launcher and the application may
        // be of different ones.
        return whole ? ApplicationHandoff::replaceProcess(argv)
                     : InterruptedUpdateNotice::tell(argc, argv, update.prefix, update.outcome);
    }
    // An agent command runs in the launcher alone, whole whatever the rest.
    if (!whole) {
        std::fprintf(stderr, "vistel: an interrupted update in %s could not be finished or undone\n",
            FileNameBytes::encode(update.prefix).constData());
    }
    // Arguments keep their exact bytes: file names need not be valid UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << FileNameBytes::decode(argv[i]);
    }
    const PlatformChoice::Implementations implementations = PlatformChoice::fromEnvironment();
    // An agent command grabs the screen at most a few times, then ends.
    const auto exitCode = AgentCommand::runIfRequested(arguments, [implementations] {
        return PlatformChoice::makeCaptureBackend(implementations, ScreenCaptureBackendFactory::Grabs::once);
    });
    return exitCode.value_or(0);
}
