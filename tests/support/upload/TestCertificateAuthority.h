#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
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

// Makes the process trust an authority (through the default TLS
// configuration) while it lives.
class ScopedTrust {
public:
    explicit ScopedTrust(const QSslCertificate& authority)
        : saved_(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = saved_;
        trusting.addCaCertificate(authority);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~ScopedTrust() { QSslConfiguration::setDefaultConfiguration(saved_); }
    ScopedTrust(const ScopedTrust&) = delete;
    ScopedTrust& operator=(const ScopedTrust&) = delete;

private:
    QSslConfiguration saved_;
};

} // namespace TestSupport
