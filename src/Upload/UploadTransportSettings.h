#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <functional>
#include <optional>

// Where upload requests really connect and what they trust. The program uses
// the defaults; tests route the providers' host names to a loopback server
// that presents a certificate of their own authority. Main thread only.
struct UploadTransportSettings {
    struct Target {
        QString address;
        int port = 0;
    };
    // Given the request's host and port, the address to connect to instead;
    // nothing connects to the host itself. The request keeps its Host header
    // and the certificate is checked against the request's host.
    std::function<std::optional<Target>(const QString& host, int port)> route;
    // Trusted besides the system's authorities.
    QList<QSslCertificate> extraCertificates;
    // No byte moved for this long: the request fails.
    int inactivityTimeoutMs = 60000;
    // The whole request may take this long, plus the allowance for its size.
    int totalTimeoutMs = 120000;
    // The allowance: one more second for every this many body bytes.
    qint64 bytesPerExtraSecond = 256 * 1024;

    static const UploadTransportSettings& shared();
    static void setShared(UploadTransportSettings settings);
};
