/*
 * Sends a FeedPlan through a socket piece by piece, driven by the socket's own progress. pump()
 * writes until enough data is waiting or the next chunk is not yet due, then returns; the
 * bytesWritten signals and the interval timer call it again. Chunks go first, then the fill, then
 * the finished callback.
 */
#include "support/http/SocketFeeder.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Checked before each write, not after, so one chunk or block may go past it.
constexpr qint64 unsentLimit = 256 * 1024;
constexpr qsizetype fillBlockBytes = 64 * 1024;

// Lives as the socket's child, so it goes when the connection goes.
class Feeder : public QObject {
public:
    Feeder(QTcpSocket* socket, FeedPlan plan, std::function<void()> finished)
        : QObject(socket)
        , socket_(socket)
        , plan_(std::move(plan))
        , finished_(std::move(finished))
        , fillLeft_(plan_.fillBytes)
    {
        if (!plan_.fill.isEmpty()) {
            // The block holds whole copies of the fill, so blocks sent in a row continue the
            // pattern: a 3-byte fill gives 65538 bytes.
            while (block_.size() < fillBlockBytes) {
                block_ += plan_.fill;
            }
        }
        interval_.setSingleShot(true);
        connect(&interval_, &QTimer::timeout, this, [this] {
            due_ = true;
            pump();
        });
        connect(socket_, &QTcpSocket::bytesWritten, this, &Feeder::pump);
        if (auto* tls = qobject_cast<QSslSocket*>(socket_)) {
            connect(tls, &QSslSocket::encryptedBytesWritten, this, &Feeder::pump);
        }
    }

    void pump()
    {
        while (unsent() < unsentLimit) {
            if (next_ < plan_.chunks.size()) {
                // The first chunk never waits. While the timer runs, calls from bytesWritten end
                // here without restarting it.
                if (next_ > 0 && plan_.intervalMs > 0 && !due_) {
                    if (!interval_.isActive()) {
                        interval_.start(plan_.intervalMs);
                    }
                    return;
                }
                due_ = false;
                socket_->write(plan_.chunks[next_++]);
                socket_->flush();
                continue;
            }
            if (fillLeft_ != 0 && !block_.isEmpty()) {
                // With 100000 bytes left and a 65536-byte block, this sends 65536 and then 34464.
                // A negative count is never reduced, so the fill goes on.
                const qint64 size = fillLeft_ < 0 ? block_.size() : std::min<qint64>(block_.size(), fillLeft_);
                socket_->write(block_.constData(), size);
                if (fillLeft_ > 0) {
                    fillLeft_ -= size;
                }
                continue;
            }
            if (finished_) {
                // Emptied before the call, so later pump() calls cannot run it twice. The last
                // bytes may still be waiting in the socket by then.
                std::exchange(finished_, {})();
            }
            return;
        }
    }

private:
    qint64 unsent() const
    {
        const auto* tls = qobject_cast<const QSslSocket*>(socket_);
        return socket_->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    }

    QTcpSocket* socket_;
    FeedPlan plan_;
    std::function<void()> finished_;
    QByteArray block_;
    qint64 fillLeft_;
    qsizetype next_ = 0;
    bool due_ = false;
    QTimer interval_;
};

} // namespace

qint64 FeedPlan::size() const
{
    if (isEndless()) {
        return -1;
    }
    // An empty fill adds nothing, whatever fillBytes says. Chunks of 3 and 4 bytes with a fill of
    // 10 give 17.
    qint64 total = fill.isEmpty() ? 0 : fillBytes;
    for (const QByteArray& chunk : chunks) {
        total += chunk.size();
    }
    return total;
}

void feedSocket(QTcpSocket* socket, FeedPlan plan, std::function<void()> finished)
{
    auto* feeder = new Feeder(socket, std::move(plan), std::move(finished));
    feeder->pump();
}
