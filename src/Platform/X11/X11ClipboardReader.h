#pragma once

#include "Platform/ClipboardReader.h"
#include "Platform/SerialQueue.h"

#include <QByteArray>

#include <atomic>
#include <memory>

// The clipboard of an X display, read on the queue "vistel.clipboard.read"
// through a connection per read. The rest of a transfer cut short is taken
// and dropped on the queue "vistel.clipboard.drain", so that its owner ends
// it as usual; each of its pieces may take drainPieceMs, all of them
// drainWholeMs. Destroying the reader abandons both at once.
class X11ClipboardReader final : public ClipboardReader {
public:
    static constexpr int drainPieceMs = 5000;
    static constexpr int drainWholeMs = 60000;

    explicit X11ClipboardReader(QByteArray displayName = {});
    ~X11ClipboardReader() override;

    void read(const PasteboardRequest& request, QObject* context, Handler handler) override;
    // The same on the calling thread, which it blocks (never the main thread).
    PasteboardSnapshot readNow(const PasteboardRequest& request);
    // Waits until the transfers handed to the drain have ended.
    void waitUntilDrained() { drain_.waitUntilIdle(); }

private:
    QByteArray displayName_;
    std::shared_ptr<std::atomic<bool>> abandoned_;
    SerialQueue drain_;
    // Ends first: a read may still hand the drain a transfer.
    SerialQueue reads_;
};
