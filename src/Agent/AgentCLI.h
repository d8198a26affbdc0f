#pragma once

#include "Agent/AgentCommand.h"
#include "Agent/AgentResponse.h"

#include <QStringList>

// Maps an agent subcommand to its option parser and its operation.
class AgentCLI {
public:
    AgentCLI(QStringList arguments, AgentCommand::BackendProvider backend);

    // Throws AgentCLIError (or another exception for unexpected failures).
    AgentResponse run() const;

private:
    QStringList arguments_;
    AgentCommand::BackendProvider backend_;
};
