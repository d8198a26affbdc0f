#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What a subcommand hands back to the dispatcher.
struct AgentResponse {
    std::optional<QString> stdoutText;
    std::optional<QJsonObject> metadata;
    std::optional<QString> metadataPath;
    bool pretty = false;
};
