#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QTcpServer;

// An HTTP/1.1 server on 127.0.0.1 in a thread of its own, for tests. Every
// request is recorded; the handler returns the reply for it.
class LocalHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path; // with the query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Sent one after the other, each flushed on its own.
        QList<QByteArray> chunks;
        // Keeps the connection open after the chunks (a stream that never ends).
        bool holdOpen = false;
        // The time between two chunks.
        int chunkIntervalMs = 0;
        // Sent after the chunks: fillBytes of fill repeated (-1: until the
        // client closes the connection).
        QByteArray fill = QByteArray();
        qint64 fillBytes = 0;
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();

    QUrl url(const QString& path) const;
    QList<Request> requests() const;
    // Waits until the server has received that many requests.
    bool waitForRequests(qsizetype count, int timeoutMs = 10000);
    // Waits until the server saw a client close a connection it held open.
    bool waitForClosedConnection(int timeoutMs = 10000);
    // Waits until the server saw clients close that many held connections.
    bool waitForClosedConnections(int count, int timeoutMs = 10000);

    static Reply json(const QByteArray& body, int status = 200);

private:
    void serve();

    Handler handler_;
    quint16 port_ = 0;
    std::unique_ptr<QThread> thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QList<Request> requests_;
    int closedHeldConnections_ = 0;
    bool ready_ = false;
};
