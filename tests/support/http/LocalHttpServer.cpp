/*
 * Serves HTTP on a loopback port from a worker thread with its own event loop. The constructor
 * starts that thread and returns once the port is known. Each connection collects its bytes in a
 * buffer; parseRequest cuts complete requests off the front, each is recorded and given to the
 * handler, and the reply's head is written before feedSocket sends the body. The request list, the
 * count of closed held connections and the ready flag are shared between threads under one mutex,
 * with a condition variable to wake the waiting methods.
 */
#include "support/http/LocalHttpServer.h"

#include "support/http/SocketFeeder.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace {

// Parses one complete request from the buffer; false while it is incomplete.
bool parseRequest(QByteArray& buffer, LocalHttpServer::Request& request)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return false;
    }
    // Splitting at '\n' leaves a '\r' at the end of a line, which the trimmed() calls below
    // remove.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    LocalHttpServer::Request parsed;
    parsed.method = first.value(0);
    parsed.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line with no colon, or with nothing before it, is skipped.
        if (colon > 0) {
            parsed.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
    }
    // A missing or non-numeric length counts as 0, so such a request ends at its blank line.
    const qsizetype length = parsed.headers.value("content-length", "0").toLongLong();
    // The 4 is the "\r\n\r\n" itself: with headerEnd 50 and length 10 the buffer must hold 64
    // bytes. Until then it stays untouched, and the next read parses it again from the start.
    if (buffer.size() < headerEnd + 4 + length) {
        return false;
    }
    parsed.body = buffer.mid(headerEnd + 4, length);
    // Bytes after this request stay in the buffer, so the caller's loop can take a second request
    // that came in the same read.
    buffer.remove(0, headerEnd + 4 + length);
    request = parsed;
    return true;
}

bool hasHeader(const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    return std::any_of(headers.begin(), headers.end(),
        [&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray reasonPhrase(int status)
{
    return status == 200 ? "OK" : "Status";
}

} // namespace

LocalHttpServer::LocalHttpServer(Handler handler)
    : handler_(std::move(handler))
{
    thread_.reset(QThread::create([this] { serve(); }));
    thread_->start();
    std::unique_lock lock(mutex_);
    // serve() sets port_ before ready_, so url() can read the port without the lock once the
    // constructor has returned.
    changed_.wait(lock, [this] { return ready_; });
}

LocalHttpServer::~LocalHttpServer()
{
    // Ends loop.exec() in serve(). The wait() must follow, because serve() uses this object's
    // members until it returns.
    thread_->quit();
    thread_->wait();
}

void LocalHttpServer::serve()
{
    QEventLoop loop;
    // Created here, not in the constructor, so that the server and its sockets belong to this
    // thread and their signals are handled by the loop below.
    auto owned = std::make_unique<QTcpServer>();
    QTcpServer* server = owned.get();
    server->listen(QHostAddress::LocalHost, 0);
    QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            // Stays false for ordinary replies, so that closing their connection is not counted as
            // closing a held one.
            auto held = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, held] {
                if (*held) {
                    std::lock_guard lock(mutex_);
                    ++closedHeldConnections_;
                    changed_.notify_all();
                }
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, held] {
                *buffer += socket->readAll();
                Request request;
                while (parseRequest(*buffer, request)) {
                    {
                        // The lock ends before the handler runs, so a handler may call requests()
                        // without a deadlock. It also means that waitForRequests() can return
                        // before the reply is sent.
                        std::lock_guard lock(mutex_);
                        requests_.append(request);
                        changed_.notify_all();
                    }
                    const Reply reply = handler_(request);
                    const FeedPlan body { reply.chunks, reply.chunkIntervalMs, reply.fill, reply.fillBytes };
                    QByteArray head
                        = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
                    for (const auto& [name, value] : reply.headers) {
                        head += name + ": " + value + "\r\n";
                    }
                    // No length is announced for a held or endless reply, so the client keeps
                    // reading until the connection closes.
                    if (reply.holdOpen || body.isEndless()) {
                        head += "Connection: close\r\n\r\n";
                    } else if (!hasHeader(reply.headers, "content-length")) {
                        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
                    } else {
                        head += "\r\n";
                    }
                    socket->write(head);
                    feedSocket(socket, body);
                    *held = reply.holdOpen || body.isEndless();
                }
            });
        }
    });
    {
        std::lock_guard lock(mutex_);
        port_ = server->serverPort();
        ready_ = true;
        changed_.notify_all();
    }
    loop.exec();
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool LocalHttpServer::waitForRequests(qsizetype count, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // Counts from the server's start, not from this call, so requests already received satisfy it
    // at once. Gives false on a timeout.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

bool LocalHttpServer::waitForClosedConnection(int timeoutMs)
{
    return waitForClosedConnections(1, timeoutMs);
}

bool LocalHttpServer::waitForClosedConnections(int count, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [this, count] { return closedHeldConnections_ >= count; });
}

LocalHttpServer::Reply LocalHttpServer::json(const QByteArray& body, int status)
{
    return { status, { { "Content-Type", "application/json" } }, { body }, false };
}
