/*
 * Builds a throwaway certificate chain in a temporary folder by running the openssl tool, and
 * reads the results back as Qt objects. The constructor does all the work in three runs, the last
 * of which signs with what the first two wrote; a failed run ends the chain and leaves its output
 * as the error text. The accessors read the files anew on each call, so they rely on the folder,
 * which lives as long as the object.
 */
#include "support/upload/TestCertificateAuthority.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>

namespace TestSupport {

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority(const QStringList& names)
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    QStringList alternatives;
    for (const QString& name : names) {
        alternatives << (QHostAddress(name).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + name;
    }
    QFile extensions(dir_.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("cannot write the extensions");
        return;
    }
    extensions.write("basicConstraints=CA:FALSE\nsubjectAltName=" + alternatives.join(u',').toUtf8() + "\n");
    extensions.close();
    const QString ca = dir_.filePath(QStringLiteral("ca.pem"));
    const QString caKey = dir_.filePath(QStringLiteral("ca.key"));
    const QString request = dir_.filePath(QStringLiteral("server.csr"));
    // -nodes leaves the keys without a passphrase, so serverKey() can load its file directly.
    valid_ = run({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", ca, "-days", "2", "-subj",
                 "/CN=vistel test authority" })
        && run({ "req", "-newkey", "rsa:2048", "-nodes", "-keyout", serverKeyPath(), "-out", request, "-subj",
            "/CN=" + names.value(0) })
        && run({ "x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-out",
            serverCertificatePath(), "-days", "2", "-extfile", extensions.fileName() });
}

bool TestCertificateAuthority::run(const QStringList& arguments)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        error_ = QString::fromLocal8Bit(openssl.readAll());
        return false;
    }
    return true;
}

QSslCertificate TestCertificateAuthority::authority() const
{
    return QSslCertificate(readFile(dir_.filePath(QStringLiteral("ca.pem"))));
}

QSslCertificate TestCertificateAuthority::serverCertificate() const
{
    return QSslCertificate(readFile(serverCertificatePath()));
}

QSslKey TestCertificateAuthority::serverKey() const
{
    // The algorithm has to match the rsa:2048 asked for in the constructor.
    return QSslKey(readFile(serverKeyPath()), QSsl::Rsa);
}

} // namespace TestSupport
