#pragma once

#include "Agent/AgentCapturer.h"
#include "Agent/AgentRunOptions.h"

#include <QJsonObject>

// `agent run`: capture a new frame, keep it if asked, then annotate it.
namespace AgentRunner {

QJsonObject run(const AgentRunOptions& options, const AgentCapturer& capturer);

} // namespace AgentRunner
