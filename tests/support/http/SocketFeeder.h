#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

class QTcpSocket;

// What a test server writes for one reply: the chunks (the first at once,
// each further one intervalMs after the one before), then fillBytes of
// `fill` repeated (-1: until the peer closes the connection).
struct FeedPlan {
    QList<QByteArray> chunks;
    int intervalMs = 0;
    QByteArray fill;
    qint64 fillBytes = 0;

    bool isEndless() const { return fillBytes < 0 && !fill.isEmpty(); }
    // The bytes of the whole plan; -1 when it is endless.
    qint64 size() const;
};

// Writes the plan to the socket as the peer reads it, keeping the socket's
// unsent data small, so that a server can send far more than it holds.
// `finished` runs once everything was written (never for an endless plan).
void feedSocket(QTcpSocket* socket, FeedPlan plan, std::function<void()> finished = {});
