/*
 * Starts the binary with "agent" put before the caller's arguments, blocks until it ends and
 * collects its exit code, status and both outputs. A run that does not start in 10 seconds or end
 * in 120 keeps the defaults of AgentRun: exit code -1, CrashExit and no output.
 */
#include "AgentProcess.h"

namespace TestSupport {

AgentRun runAgent(const QStringList& arguments, const QString& workingDirectory, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProgram(qEnvironmentVariable("VISTEL_BINARY"));
    process.setArguments(QStringList { QStringLiteral("agent") } + arguments);
    if (!workingDirectory.isEmpty()) {
        process.setWorkingDirectory(workingDirectory);
    }
    if (!environment.isEmpty()) {
        process.setProcessEnvironment(environment);
    }
    process.start();
    AgentRun run;
    if (!process.waitForStarted(10000)) {
        return run;
    }
    // The child sees end of file on its standard input instead of waiting for more.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace TestSupport
