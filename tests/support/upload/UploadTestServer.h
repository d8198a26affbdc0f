#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// An HTTP/1.1 server on 127.0.0.1, over TLS when given a certificate, in a
// thread of its own. Request bodies are hashed as they arrive and kept only
// up to a limit, so a test can send far more than it wants to hold.
class UploadTestServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        // In the order sent, names as sent.
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body; // empty when the body was larger than the limit
        qint64 bodySize = 0;
        QByteArray bodySha256Hex;

        // The first header of that name, any letter case; empty when absent.
        QByteArray header(const QByteArray& name) const;
        QList<QByteArray> headerNames() const;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        // A Content-Length given here is sent as it is, true or not.
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Sent after the body: fillBytes of fill repeated (-1: until the
        // client closes the connection).
        QByteArray fill = QByteArray();
        qint64 fillBytes = 0;
    };
    // Runs on the server's thread.
    using Handler = std::function<Reply(const Request&)>;
    struct Options {
        QSslCertificate certificate = QSslCertificate(); // none: plain HTTP
        QSslKey key = QSslKey();
        qint64 keptBodyBytes = 16 << 20;
        // The answer is held back this long (a server that does not answer).
        int replyDelayMs = 0;
        // Protocols offered to a TLS client, the preferred first (e.g. "h2"
        // before "http/1.1", as public servers do); the server itself only
        // speaks HTTP/1.1.
        QList<QByteArray> offeredProtocols = QList<QByteArray>();
    };

    UploadTestServer(Options options, Handler handler);
    ~UploadTestServer();
    UploadTestServer(const UploadTestServer&) = delete;
    UploadTestServer& operator=(const UploadTestServer&) = delete;

    quint16 port() const { return port_; }
    QList<Request> requests() const;
    bool waitForRequests(qsizetype count, int timeoutMs = 20000);

private:
    void serve();
    void record(const Request& request);

    Options options_;
    Handler handler_;
    quint16 port_ = 0;
    std::unique_ptr<QThread> thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QList<Request> requests_;
    bool ready_ = false;
};
