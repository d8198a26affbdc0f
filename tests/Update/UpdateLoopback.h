#pragma once

#include "support/upload/TestCertificateAuthority.h"
#include "support/upload/UploadTestServer.h"

#include <QUrl>

#include <memory>

// A loopback HTTPS server whose test authority the process trusts while the
// loopback lives.
class UpdateLoopback {
public:
    explicit UpdateLoopback(UploadTestServer::Handler handler, int replyDelayMs = 0)
        : authority_(QStringList { QStringLiteral("127.0.0.1") })
    {
        if (!authority_.isValid()) {
            return;
        }
        trust_ = std::make_unique<TestSupport::ScopedTrust>(authority_.authority());
        UploadTestServer::Options options;
        options.certificate = authority_.serverCertificate();
        options.key = authority_.serverKey();
        options.replyDelayMs = replyDelayMs;
        server_ = std::make_unique<UploadTestServer>(options, std::move(handler));
    }
    ~UpdateLoopback()
    {
        // The server goes first, so the trust covers its whole life.
        server_.reset();
        trust_.reset();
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
    std::unique_ptr<TestSupport::ScopedTrust> trust_;
    std::unique_ptr<UploadTestServer> server_;
};
