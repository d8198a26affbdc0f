#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace TestSupport {

// One run of the real vistel binary in agent mode.
struct AgentRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;

    QJsonObject outJson() const { return QJsonDocument::fromJson(out).object(); }
    QJsonObject errJson() const { return QJsonDocument::fromJson(err).object(); }
    QString errorMessage() const { return errJson().value("error").toObject().value("message").toString(); }
};

// Runs `vistel agent <arguments>` in the folder, with the environment given
// (the test's own when empty). The binary's path comes from VISTEL_BINARY.
AgentRun runAgent(const QStringList& arguments, const QString& workingDirectory = QString(),
    const QProcessEnvironment& environment = QProcessEnvironment());

} // namespace TestSupport
