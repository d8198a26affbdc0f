#include "Platform/BoundedReplyReader.h"

#include <QNetworkReply>
#include <QNetworkRequest>

BoundedReplyReader::BoundedReplyReader(QNetworkReply& reply, qint64 maxBytes)
    : reply_(reply)
    , maxBytes_(maxBytes)
{
    reply_.setReadBufferSize(readBufferBytes);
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
