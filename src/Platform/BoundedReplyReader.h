#pragma once

#include <QByteArray>
#include <QtGlobal>

class QNetworkReply;

// Reads a network reply's body against a byte cap: a body that is announced
// or turns out larger than the cap is refused, and nothing past the cap is
// ever kept. Qt is asked to hold at most readBufferBytes unread; Qt 6.4 does
// not always hold the server back, so a reader much slower than its network
// (a download to a slow disk) can still let Qt queue data ahead of it.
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
