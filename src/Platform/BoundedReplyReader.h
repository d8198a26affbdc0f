#pragma once

#include <QByteArray>
#include <QtGlobal>

class QNetworkReply;

// Reads a network reply's body against a byte cap: a body that is announced
// or turns out larger than the cap is refused, and nothing past the cap is
// ever kept. Qt holds at most readBufferBytes unread, so a reader slower than
// its network holds the server back; over HTTP/1.1 only, so the request must
// not allow HTTP/2.
class BoundedReplyReader {
public:
    static constexpr qint64 readBufferBytes = 256 * 1024;

    BoundedReplyReader(QNetworkReply& reply, qint64 maxBytes);

    // The bytes that arrived since the last call; empty from the moment the
    // body passes the cap (exceeded() then tells).
    QByteArray take();
    // True once the announced length or the bytes received pass the cap.
    bool exceeded();
    qint64 received() const { return received_; }

private:
    QNetworkReply& reply_;
    qint64 maxBytes_;
    qint64 received_ = 0;
    bool exceeded_ = false;
};
