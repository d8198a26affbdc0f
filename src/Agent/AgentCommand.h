#pragma once

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ScreenCaptureBackend;

// The agent mode of the program: `vistel agent <subcommand> ...`.
namespace AgentCommand {

using BackendProvider = std::function<std::shared_ptr<ScreenCaptureBackend>()>;

// Takes the process arguments without the program path. Nothing when the
// first one is not exactly "agent"; otherwise runs the subcommand, writes its
// output and returns the exit code (0, 64 or 1).
std::optional<int> runIfRequested(const QStringList& arguments, const BackendProvider& backend);

} // namespace AgentCommand
