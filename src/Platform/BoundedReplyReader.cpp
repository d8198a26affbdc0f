#include "Platform/BoundedReplyReader.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>

BoundedReplyReader::BoundedReplyReader(QNetworkReply& reply, qint64 maxBytes)
    : reply_(reply)
    , maxBytes_(maxBytes)
{
    // A request with a body starts from the event loop, and Qt passes the
    // read buffer size on to its network thread only once the request has
    // started: a size set before that is dropped and the network thread reads
    // without bound. Setting it again from the event loop lands after the
    // start (posted events to one object keep their order).
    reply_.setReadBufferSize(readBufferBytes);
    QMetaObject::invokeMethod(
        &reply_, [reply = &reply_] { reply->setReadBufferSize(readBufferBytes); }, Qt::QueuedConnection);
}

bool BoundedReplyReader::exceeded()
{
    if (!exceeded_) {
        const QVariant announced = reply_.header(QNetworkRequest::ContentLengthHeader);
        exceeded_ = announced.isValid() && announced.toLongLong() > maxBytes_;
    }
    return exceeded_;
}

QByteArray BoundedReplyReader::take()
{
    if (exceeded()) {
        return {};
    }
    const qint64 available = reply_.bytesAvailable();
    if (received_ + available > maxBytes_) {
        exceeded_ = true;
        return {};
    }
    QByteArray data = reply_.read(available);
    received_ += data.size();
    return data;
}
