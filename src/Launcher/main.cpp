#include "Agent/AgentCommand.h"
#include "Launcher/ApplicationHandoff.h"
#include "Launcher/PlatformChoice.h"
#include "Platform/FileNameBytes.h"

#include <QStringList>

#include <cstring>

int main(int argc, char** argv)
{
    ApplicationHandoff::finishInterruptedUpdate();
    if (argc < 2 || std::strcmp(argv[1], "agent") != 0) {
        return ApplicationHandoff::replaceProcess(argv);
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
