#pragma once

#include <QString>
#include <QStringList>

// The arguments of the tray program (the agent has its own): options, then
// files and vistel:// links to open.
struct CommandLine {
    enum class Request { run, help, version, usageError };

    Request request = Request::run;
    // Files (made absolute against the working folder) and links, in order.
    QStringList openArguments;
    // The offending argument of a usage error.
    QString badArgument;

    static CommandLine parse(const QStringList& arguments, const QString& workingFolder);
    static QString usage();
    static QString version();
};
