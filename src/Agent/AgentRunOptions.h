/*
 * Holds what a run needs once its arguments are parsed; an optional path stays empty when its
 * option was not given.
 */
#pragma once

#include "Agent/AgentCaptureTarget.h"

#include <QString>
#include <QStringList>

#include <optional>

// The arguments of `agent run`.
struct AgentRunOptions {
    AgentCaptureTarget target;
    QString specURL;
    QString outputURL;
    std::optional<QString> shotOutputURL;
    std::optional<QString> metaURL;
    bool pretty = false;

    static AgentRunOptions parse(const QStringList& arguments);
};
