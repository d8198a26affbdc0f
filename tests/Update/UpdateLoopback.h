#pragma once

#include "support/upload/TestCertificateAuthority.h"
#include "support/upload/UploadTestServer.h"

#include <QSslConfiguration>
#include <QUrl>

#include <memory>

// A loopback HTTPS server whose test authority the process trusts while the
// loopback lives.
class UpdateLoopback {
public:
    explicit UpdateLoopback(UploadTestServer::Handler handler, int replyDelayMs = 0)
        : authority_(QStringList { QStringLiteral("127.0.0.1") })
        , saved_(QSslConfiguration::defaultConfiguration())
    {
        if (!authority_.isValid()) {
            return;
        }
        QSslConfiguration trusting = saved_;
        trusting.addCaCertificate(authority_.authority());
        QSslConfiguration::setDefaultConfiguration(trusting);
        UploadTestServer::Options options;
        options.certificate = authority_.serverCertificate();
        options.key = authority_.serverKey();
        options.replyDelayMs = replyDelayMs;
        server_ = std::make_unique<UploadTestServer>(options, std::move(handler));
    }
    ~UpdateLoopback()
    {
        server_.reset();
        QSslConfiguration::setDefaultConfiguration(saved_);
    }

    // One more loopback HTTPS server under the same trusted authority.
    std::unique_ptr<UploadTestServer> anotherServer(UploadTestServer::Handler handler) const
    {
        UploadTestServer::Options options;
        options.certificate = authority_.serverCertificate();
        options.key = authority_.serverKey();
        return std::make_unique<UploadTestServer>(options, std::move(handler));
    }

    bool isValid() const { return server_ != nullptr; }
    QString error() const { return authority_.error(); }
    UploadTestServer& server() { return *server_; }
    QUrl url(const QString& path = QString()) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server_->port()).arg(path));
    }

private:
    TestSupport::TestCertificateAuthority authority_;
    QSslConfiguration saved_;
    std::unique_ptr<UploadTestServer> server_;
};
