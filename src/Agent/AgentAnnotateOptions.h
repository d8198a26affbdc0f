#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The arguments of `agent annotate` and `agent validate`.
struct AgentAnnotateOptions {
    QString inputURL;
    QString specURL;
    QString outputURL; // validate: the input, never written
    std::optional<QString> metaURL;
    bool pretty = false;

    static AgentAnnotateOptions parse(const QStringList& arguments, bool validationOnly);
};
