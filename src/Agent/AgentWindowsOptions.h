/*
 * Holds the parsed options of the windows command, with optional fields telling "not given" apart
 * from a given value.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The arguments of `agent windows` (also `agent list-windows`).
struct AgentWindowsOptions {
    std::optional<QString> ownerFilter;
    std::optional<QString> titleFilter;
    // At least 1 when set by parse; unset means no cut.
    std::optional<qint64> limit;
    bool includeSystem = false;
    bool frontmostOnly = false;
    std::optional<QString> metaURL;
    bool pretty = false;

    static AgentWindowsOptions parse(const QStringList& arguments);
};
