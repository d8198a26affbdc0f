#include "Platform/DisplayConnection.h"
#include "Platform/FileNameBytes.h"
#include "Platform/SessionBus.h"
#include "ShareExtension/ShareHandoff.h"
#include "ShareExtension/ShareViewController.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>
#include <syslog.h>

// "Open With vistel": hands an image file to the running program, or starts
// the program beside this one with it.
int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << FileNameBytes::decode(argv[i]);
    }
    // Without a display nobody would see the window, and a program started
    // from here would run unseen and take every later launch.
    if (const QString problem = DisplayConnection::useForWindows(); !problem.isEmpty()) {
        std::fprintf(stderr, "vistel-share: %s\n", problem.toLocal8Bit().constData());
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vistel-share"));
    ::openlog("vistel-share", LOG_PID, LOG_USER);

    const std::unique_ptr<SessionBus> bus = SessionBusFactory::make();
    ShareViewController::Handover handover;
    handover.handoffDirectory = [] { return ShareHandoff::handoffDirectory(); };
    handover.notifyRunningInstance = [&bus](const QString& file) { return bus->forwardShareHandoff(file); };
    handover.launchContainingApplication = [](const QUrl& link) {
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vistel"));
        return QProcess::startDetached(program, { link.toString(QUrl::FullyEncoded) });
    };
    handover.log = [](const QString& line) { ::syslog(LOG_ERR, "%s", line.toUtf8().constData()); };

    ShareViewController window(arguments, std::move(handover));
    QObject::connect(&window, &ShareViewController::finished, &app, [](int exitCode) { QApplication::exit(exitCode); });
    window.show();
    const int exitCode = QApplication::exec();
    ::closelog();
    return exitCode;
}
