#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {

// A certificate authority made for one test with the openssl tool, and one
// server certificate it signed for the given names (IP addresses and DNS
// names). Clients trust the authority; nothing else does.
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const QStringList& names);

    bool isValid() const { return valid_; }
    const QString& error() const { return error_; }
    QSslCertificate authority() const;
    QSslCertificate serverCertificate() const;
    QSslKey serverKey() const;
    QString serverCertificatePath() const { return dir_.filePath(QStringLiteral("server.pem")); }
    QString serverKeyPath() const { return dir_.filePath(QStringLiteral("server.key")); }

private:
    bool run(const QStringList& arguments);

    QTemporaryDir dir_;
    bool valid_ = false;
    QString error_;
};

} // namespace TestSupport
