/*
 * Tells the user, on standard error and then in an alert, that an update is stuck, and gives the
 * exit code. tell builds the text once through body, so both places say the same.
 */
#include "Launcher/InterruptedUpdateNotice.h"

#include "Platform/DisplayConnection.h"
#include "UI/AlertText.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>

namespace InterruptedUpdateNotice {

namespace {

constexpr int kNotStartedExitCode = 1;

} // namespace

QString title()
{
    return Localizer::string(QStringLiteral("updateInterruptedTitle"));
}

QString body(const QString& prefix, InstallSwap::Recovery outcome)
{
    const QString journal = QDir(prefix).filePath(QStringLiteral("bin/") + QLatin1String(InstallSwap::journalName));
    // Any outcome but a damaged journal gets the stuck-swap text.
    const QString key = outcome == InstallSwap::Recovery::journalDamaged ? QStringLiteral("updateJournalDamagedBody")
                                                                         : QStringLiteral("updateSwapStuckBody");
    return Localizer::string(key).arg(prefix, journal);
}

int tell(int argc, char** argv, const QString& prefix, InstallSwap::Recovery outcome)
{
    const QString text = body(prefix, outcome);
    std::fprintf(stderr, "vistel: %s\n", qUtf8Printable(text));
    std::fflush(stderr);
    // The text is already on standard error by now; QApplication would end the program if it could
    // not reach a display.
    if (!DisplayConnection::useForWindows().isEmpty()) {
        return kNotStartedExitCode;
    }
    QApplication app(argc, argv);
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("vistel"), title(), QMessageBox::Ok);
    // Otherwise a prefix that looks like markup could be shown as rich text.
    alert.setTextFormat(Qt::PlainText);
    AlertText::setPlainInformativeText(alert, text);
    alert.setWindowFlag(Qt::WindowStaysOnTopHint);
    alert.exec();
    return kNotStartedExitCode;
}

} // namespace InterruptedUpdateNotice
