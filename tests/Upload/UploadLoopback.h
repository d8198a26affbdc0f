#pragma once

#include "Upload/UploadTransportSettings.h"
#include "Upload/UploaderProtocol.h"
#include "support/TestSupport.h"
#include "support/upload/TestCertificateAuthority.h"
#include "support/upload/UploadTestServer.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>

// A loopback HTTPS server whose certificate names the providers' hosts, and
// the transport routed to it for exactly those hosts.
class UploadLoopback {
public:
    // The certificate and key set here replace whatever the caller put in options; other options
    // pass through.
    explicit UploadLoopback(const QStringList& hosts, UploadTestServer::Handler handler,
        UploadTestServer::Options options = UploadTestServer::Options())
        : authority_(QStringList { QStringLiteral("127.0.0.1") } + hosts)
    {
        // Without a certificate neither server nor route is set up, so check isValid() before
        // calling server(), which dereferences the pointer.
        if (!authority_.isValid()) {
            return;
        }
        options.certificate = authority_.serverCertificate();
        options.key = authority_.serverKey();
        server_ = std::make_unique<UploadTestServer>(options, std::move(handler));
        routeHosts(QSet<QString>(hosts.begin(), hosts.end()), server_->port(), { authority_.authority() });
    }
    // Runs before the members are destroyed, so the shared route is gone before the server it
    // points to.
    ~UploadLoopback() { UploadTransportSettings::setShared({}); }

    // Sends connections for these hosts to the port on 127.0.0.1.
    static void routeHosts(const QSet<QString>& hosts, int port, const QList<QSslCertificate>& trusted)
    {
        UploadTransportSettings settings;
        // Hosts and port are captured by value because the route outlives this call.
        settings.route = [hosts, port](const QString& host, int) -> std::optional<UploadTransportSettings::Target> {
            if (!hosts.contains(host)) {
                return std::nullopt;
            }
            return UploadTransportSettings::Target { QStringLiteral("127.0.0.1"), port };
        };
        settings.extraCertificates = trusted;
        UploadTransportSettings::setShared(settings);
    }

    bool isValid() const { return server_ != nullptr; }
    QString error() const { return authority_.error(); }
    UploadTestServer& server() { return *server_; }

private:
    TestSupport::TestCertificateAuthority authority_;
    std::unique_ptr<UploadTestServer> server_;
};

// Runs one upload to its end.
struct UploadRun {
    std::optional<UploaderProtocol::Result> result;
    std::vector<double> progress;
    int completions = 0;
    bool completedBeforeReturn = false;

    // The callbacks capture this, so the run must stay in place until the upload ends. Nothing is
    // reset here: use a new run for each upload.
    void start(const UploaderProtocol& uploader, const UploadBody& body, const QString& fileName,
        const ProviderConfig& config, const QString& contentType = QStringLiteral("image/png"))
    {
        uploader.upload(
            body, fileName, contentType, config, [this](double p) { progress.push_back(p); },
            [this](UploaderProtocol::Result r) {
                ++completions;
                result = std::move(r);
            });
        // True only if the completion ran inside upload(), as when the input is refused up front.
        completedBeforeReturn = result.has_value();
    }
    bool wait(int timeoutMs = 20000)
    {
        return TestSupport::waitUntil([this] { return result.has_value(); }, timeoutMs);
    }
    // An empty URL means either no result yet or a failure; error() tells the two apart once
    // wait() has returned true.
    QUrl url() const { return result ? std::get_if<QUrl>(&*result) ? std::get<QUrl>(*result) : QUrl() : QUrl(); }
    std::optional<UploadError> error() const
    {
        if (!result || !std::holds_alternative<UploadError>(*result)) {
            return std::nullopt;
        }
        return std::get<UploadError>(*result);
    }
};

inline std::string str(const QString& text)
{
    return text.toStdString();
}
