#pragma once

#include "Platform/ClipboardTextReader.h"
#include "Platform/SerialQueue.h"

#include <QByteArray>

// The clipboard's text through a connection of its own (ICCCM selection
// transfer, INCR included). Only the start is kept; the rest of an
// incremental transfer is taken and dropped on the queue
// "vistel.clipboard.text-drain", so that the owner finishes as usual.
class X11ClipboardTextReader final : public ClipboardTextReader {
public:
    explicit X11ClipboardTextReader(QByteArray displayName = {}, int answerMs = 3000);

    Result read(qsizetype maxBytes) override;
    // Waits until every transfer handed to the queue has ended.
    void waitUntilDrained() { drain_.waitUntilIdle(); }

private:
    QByteArray displayName_;
    int answerMs_;
    SerialQueue drain_;
};
