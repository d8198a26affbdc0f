#pragma once

#include <QString>

// The usage texts of the agent command line (no trailing newline).
namespace AgentUsage {
QString general();
QString annotate();
QString validate();
QString capture();
QString run();
QString windows();
} // namespace AgentUsage
