#include "Agent/AgentCommand.h"

#include "Agent/AgentCLI.h"
#include "Agent/AgentCLIError.h"
#include "Agent/AgentIO.h"

#include "Platform/TimeLimitedCaptureBackend.h"

#include <QGuiApplication>

#include <csignal>
#include <exception>
#include <memory>

namespace {

// How long one request may wait for the X server before the command gives up.
constexpr std::chrono::seconds kXServerTimeout { 10 };

// A stopped or wedged X server must end the command, not hang it.
AgentCommand::BackendProvider timeLimited(const AgentCommand::BackendProvider& backend)
{
    return [backend] {
        const QString display = qEnvironmentVariable("DISPLAY");
        const QString message = QStringLiteral("The X server %1 did not answer within %2 seconds")
                                    .arg(display.isEmpty() ? QStringLiteral("(no DISPLAY)") : display)
                                    .arg(kXServerTimeout.count());
        return std::make_shared<TimeLimitedCaptureBackend>(backend, kXServerTimeout, message);
    };
}

// Only these draw, and drawing text needs a GUI application with its fonts;
// the other subcommands start and end much faster without one.
bool drawsText(const QStringList& arguments)
{
    const QString subcommand = arguments.value(1);
    return subcommand == QLatin1String("validate") || subcommand == QLatin1String("annotate")
        || subcommand == QLatin1String("run");
}

int report(const AgentResponse& response)
{
    if (response.stdoutText) {
        AgentIO::writeStdout(*response.stdoutText);
    }
    if (response.metadata && response.metadataPath) {
        AgentIO::writeJSON(*response.metadata, response.metadataPath, response.pretty);
    }
    if (response.metadata) {
        AgentIO::writeJSON(*response.metadata, std::nullopt, response.pretty);
    }
    return 0;
}

int runAgent(const QStringList& arguments, const AgentCommand::BackendProvider& backend)
{
    try {
        return report(AgentCLI(arguments, backend).run());
    } catch (const AgentCLIError& error) {
        if (error.kind() == AgentCLIError::Kind::help) {
            try {
                AgentIO::writeStdout(error.message());
                return 0;
            } catch (const AgentCLIError& writeError) {
                AgentIO::writeError(writeError.message(), 1);
                return 1;
            }
        }
        AgentIO::writeError(error.message(), error.exitCode());
        return error.exitCode();
    } catch (const std::exception& error) {
        AgentIO::writeError(QString::fromLocal8Bit(error.what()), 1);
        return 1;
    }
}

} // namespace

namespace AgentCommand {

std::optional<int> runIfRequested(const QStringList& arguments, const BackendProvider& backend)
{
    if (arguments.isEmpty() || arguments.first() != QLatin1String("agent")) {
        return std::nullopt;
    }
    // A closed standard output is a write error (exit 1), not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // The agent never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries only the error document.
    AgentIO::reserveStandardError();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int argc = 1;
    char name[] = "vistel";
    char* argv[] = { name, nullptr };
    const std::unique_ptr<QCoreApplication> app = drawsText(arguments) ? std::make_unique<QGuiApplication>(argc, argv)
                                                                       : std::make_unique<QCoreApplication>(argc, argv);
    return runAgent(arguments.mid(1), timeLimited(backend));
}

} // namespace AgentCommand
