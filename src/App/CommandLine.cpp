/*
 * Turns the tray program's arguments into one request and a list of things to open, in a single
 * pass from left to right. Help, version and an unknown option each end the pass at once, so the
 * first of them decides the request; what was collected before it stays in the list. With none of
 * them the request remains run, even when there are no arguments.
 */
#include "App/CommandLine.h"

#include "Platform/FileNameBytes.h"

#include <QDir>
#include <QUrl>

CommandLine CommandLine::parse(const QStringList& arguments, const QString& workingFolder)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" counts as a file name. "-x.png" is a usage error before "--" and a file after
        // it.
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
                line.request = Request::help;
                return line;
            }
            if (argument == QLatin1String("--version")) {
                line.request = Request::version;
                return line;
            }
            line.request = Request::usageError;
            line.badArgument = argument;
            return line;
        }
        // A link is passed on unchanged, its scheme matched in either letter case. The rest are
        // paths: "a.png" with the working folder /home/u becomes /home/u/a.png before it is made a
        // URL.
        if (argument.startsWith(QLatin1String("vistel:"), Qt::CaseInsensitive)) {
            line.openArguments << argument;
        } else {
            // Escaped bytes: the link crosses the bus, which takes UTF-8 only.
            const QString path = QDir(workingFolder).absoluteFilePath(argument);
            line.openArguments << FileNameBytes::fileUrl(path).toString(QUrl::FullyEncoded);
        }
    }
    return line;
}

QString CommandLine::usage()
{
    return QStringLiteral("Usage: vistel [FILE | vistel://edit?file=PATH]...\n"
                          "       vistel agent COMMAND [OPTIONS]   (vistel agent help)\n"
                          "\n"
                          "Starts vistel in the system tray, or hands the images to the running vistel,\n"
                          "which opens the first image file in its editor.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     show this help and exit\n"
                          "      --version  show the version and exit\n");
}

QString CommandLine::version()
{
    return QStringLiteral("vistel " VISTEL_VERSION);
}
