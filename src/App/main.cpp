#include "App/Application.h"
#include "Launcher/PlatformChoice.h"
#include "Platform/CrashReporter.h"

int main(int argc, char** argv)
{
    // The About tab shows the last report.
    if (const auto crashes = CrashReporter::prepareReportFolder()) {
        CrashReporter::install(*crashes, VISTEL_VERSION);
    }
    return runApplication(argc, argv, PlatformChoice::fromEnvironment());
}
