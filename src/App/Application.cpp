#include "App/Application.h"

#include <QApplication>

int runApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vistel"));
    QApplication::setOrganizationDomain(QStringLiteral("local.morvek.vistel"));
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}
