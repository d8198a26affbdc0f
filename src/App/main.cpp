#include "Agent/AgentCommand.h"
#include "App/Application.h"
#include "App/PlatformFactory.h"
#include "Platform/CrashReporter.h"
#include "Platform/FileNameBytes.h"

#include <QStringList>

int main(int argc, char** argv)
{
    const PlatformFactory::Implementations implementations = PlatformFactory::fromEnvironment();
    // Agent mode answers before any user interface exists. Arguments keep
    // their exact bytes: file names need not be valid UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << FileNameBytes::decode(argv[i]);
    }
    if (const auto exitCode = AgentCommand::runIfRequested(
            arguments, [implementations] { return PlatformFactory::makeCaptureBackend(implementations); })) {
        return *exitCode;
    }
    // The About tab shows the last report.
    if (const auto crashes = CrashReporter::prepareReportFolder()) {
        CrashReporter::install(*crashes, VISTEL_VERSION);
    }
    return runApplication(argc, argv, implementations);
}
