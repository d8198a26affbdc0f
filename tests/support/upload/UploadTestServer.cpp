/*
 * Runs a small HTTP server with its own event loop on its own thread, so a test can upload to it
 * and then examine what arrived. Bytes from a socket gather in that connection's state, are split
 * into head and body, hashed and recorded, and then go to the handler, whose reply is written
 * back. The request list and the ready flag cross between the threads under one mutex, with a
 * condition variable to wake whoever waits.
 */
#include "support/upload/UploadTestServer.h"

#include "support/http/SocketFeeder.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

namespace {

// One connection's reading state: the head, then the body streamed through the hash.
struct Connection {
    // Bytes received but not yet used; after a body ends, this may already hold the start of the
    // next request.
    QByteArray buffer;
    UploadTestServer::Request request;
    bool inBody = false;
    qint64 remaining = 0;
    std::unique_ptr<QCryptographicHash> hash;
};

// Returns false and changes nothing until the blank line has arrived, so the caller can retry with
// more bytes. On success the head leaves the buffer and any body bytes stay in it.
bool parseHead(Connection& connection)
{
    const qsizetype end = connection.buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        return false;
    }
    const QList<QByteArray> lines = connection.buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    UploadTestServer::Request request;
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The split at '\n' leaves a '\r' on each line except the last, which was cut just before
        // its own.
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            request.headers.append({ line.left(colon), line.mid(colon + 1).trimmed() });
        }
    }
    connection.buffer.remove(0, end + 4);
    connection.request = request;
    // Without the header the empty value converts to 0, and the request is complete as soon as its
    // head is.
    connection.remaining = request.header("content-length").toLongLong();
    connection.hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    connection.inBody = true;
    return true;
}

} // namespace

QByteArray UploadTestServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

QList<QByteArray> UploadTestServer::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& header : headers) {
        names << header.first;
    }
    return names;
}

UploadTestServer::UploadTestServer(Options options, Handler handler)
    : options_(std::move(options))
    , handler_(std::move(handler))
{
    thread_.reset(QThread::create([this] { serve(); }));
    thread_->start();
    std::unique_lock lock(mutex_);
    // The condition also covers a thread that was ready before this wait began. Once it holds, the
    // port is set and port() needs no lock.
    changed_.wait(lock, [this] { return ready_; });
}

UploadTestServer::~UploadTestServer()
{
    // Ends the event loop in serve(), which then destroys the server and its sockets on the thread
    // they belong to. The wait keeps the members alive until that is done.
    thread_->quit();
    thread_->wait();
}

void UploadTestServer::record(const Request& request)
{
    std::lock_guard lock(mutex_);
    requests_.append(request);
    changed_.notify_all();
}

void UploadTestServer::serve()
{
    QEventLoop loop;
    std::unique_ptr<QTcpServer> server;
    if (options_.certificate.isNull()) {
        server = std::make_unique<QTcpServer>();
    } else {
        auto tls = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(options_.certificate);
        configuration.setPrivateKey(options_.key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        configuration.setAllowedNextProtocols(options_.offeredProtocols);
        tls->setSslConfiguration(configuration);
        server = std::move(tls);
    }
    // Port 0 lets the system pick a free port, so servers running at once do not collide.
    server->listen(QHostAddress::LocalHost, 0);
    QTcpServer* listening = server.get();
    QObject::connect(listening, &QTcpServer::pendingConnectionAvailable, listening, [this, listening] {
        while (QTcpSocket* socket = listening->nextPendingConnection()) {
            // Held by the readyRead handler below, so the state lasts as long as the socket can
            // deliver data.
            auto connection = std::make_shared<Connection>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
                connection->buffer += socket->readAll();
                // One read may bring part of a request or several; the loop goes on until a head
                // or a body is incomplete.
                while (true) {
                    if (!connection->inBody && !parseHead(*connection)) {
                        return;
                    }
                    Request& request = connection->request;
                    // Stops at the end of this body: with 10 bytes remaining and 25 buffered, 10
                    // are taken and 15 stay for the next request.
                    const qint64 take = std::min<qint64>(connection->remaining, connection->buffer.size());
                    const QByteArrayView piece(connection->buffer.constData(), take);
                    connection->hash->addData(piece);
                    // The size keeps growing after the limit is passed, so the body stays empty
                    // from then on: with a limit of 100, a first piece of 60 is kept and a second
                    // makes 120 and drops both.
                    if (request.bodySize + take <= options_.keptBodyBytes) {
                        request.body.append(piece.data(), take);
                    } else {
                        request.body.clear();
                    }
                    request.bodySize += take;
                    connection->remaining -= take;
                    connection->buffer.remove(0, take);
                    if (connection->remaining > 0) {
                        return;
                    }
                    connection->inBody = false;
                    request.bodySha256Hex = connection->hash->result().toHex();
                    // Comes before the handler, so waitForRequests() can return while the reply is
                    // still to be sent.
                    record(request);
                    const Reply reply = handler_(request);
                    const FeedPlan plan { { reply.body }, 0, reply.fill, reply.fillBytes };
                    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
                    bool announced = false;
                    for (const auto& [name, value] : reply.headers) {
                        head += name + ": " + value + "\r\n";
                        announced = announced || name.compare("content-length", Qt::CaseInsensitive) == 0;
                    }
                    // An endless reply has no length to announce. A Content-Length from the
                    // handler suppresses both lines, so a false one reaches the client unchanged.
                    if (plan.isEndless() && !announced) {
                        head += "Connection: close\r\n";
                    } else if (!announced) {
                        head += "Content-Length: " + QByteArray::number(plan.size()) + "\r\n";
                    }
                    head += "\r\n";
                    if (options_.replyDelayMs > 0) {
                        // With the socket as context, the delayed reply is dropped if the client
                        // disconnects and the socket is deleted first.
                        QTimer::singleShot(options_.replyDelayMs, socket, [socket, head, plan] {
                            socket->write(head);
                            feedSocket(socket, plan);
                        });
                    } else {
                        socket->write(head);
                        feedSocket(socket, plan);
                    }
                }
            });
        }
    });
    {
        std::lock_guard lock(mutex_);
        port_ = listening->serverPort();
        ready_ = true;
        changed_.notify_all();
    }
    loop.exec();
}

QList<UploadTestServer::Request> UploadTestServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool UploadTestServer::waitForRequests(qsizetype count, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // Counts from the server's start, not from the last call: after two requests, waiting for one
    // more takes a count of 3. Returns false on timeout.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}
