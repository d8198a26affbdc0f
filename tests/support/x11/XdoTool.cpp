/*
 * Runs the xdotool program once for each call and blocks until it ends, for 10 seconds at most.
 */
#include "support/x11/XdoTool.h"

#include <QProcess>

#include <gtest/gtest.h>

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A failed assertion leaves only this function; the caller runs on unless it checks for the
    // failure.
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

QStringList visibleWindowsNamed(const QString& pattern)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern });
    // A program that cannot start or hangs gives the same empty list as no match.
    if (!process.waitForFinished(10000)) {
        return {};
    }
    // xdotool ends with 1 when it finds none.
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
