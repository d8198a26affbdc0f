#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <atomic>
#include <memory>
#include <thread>

namespace TestSupport {

// Another program on the clipboard that serves its text slowly or not at
// all, as a clipboard bridge on a slow link or a program that hangs does. It
// runs on a connection and a thread of its own and owns the clipboard from
// construction until it is destroyed.
class SlowClipboardOwner {
public:
    struct Behaviour {
        // What it offers, under each of the targets.
        QByteArray text;
        QList<QByteArray> targets { "UTF8_STRING", "text/plain;charset=utf-8" };
        // A text of more bytes goes in pieces (INCR) of this size.
        int pieceBytes = 64;
        // The pause before each piece after the first fastPieces.
        int pieceIntervalMs = 0;
        int fastPieces = 0;
        // Pieces sent before it stops sending (the transfer then hangs); -1 never stops.
        int piecesBeforeStop = -1;
        // The text again and again, so that a transfer never ends.
        bool endless = false;
        // No answer to any request, not even for its targets.
        bool silent = false;
    };

    explicit SlowClipboardOwner(Behaviour behaviour);
    ~SlowClipboardOwner();
    SlowClipboardOwner(const SlowClipboardOwner&) = delete;
    SlowClipboardOwner& operator=(const SlowClipboardOwner&) = delete;

    // Whether it took the clipboard.
    bool ownsClipboard() const { return owns_.load(); }
    // Requests for the text (not for the targets) that reached it.
    int textRequests() const { return textRequests_.load(); }
    // Requests of any kind, answered or not.
    int requests() const { return requests_.load(); }
    // Pieces sent, over every transfer.
    int piecesSent() const { return piecesSent_.load(); }
    // Transfers that ended with their closing empty piece.
    int transfersFinished() const { return transfersFinished_.load(); }

private:
    void run();

    Behaviour behaviour_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    std::atomic<bool> stop_ { false };
    std::atomic<bool> owns_ { false };
    std::atomic<int> textRequests_ { 0 };
    std::atomic<int> requests_ { 0 };
    std::atomic<int> piecesSent_ { 0 };
    std::atomic<int> transfersFinished_ { 0 };
    std::thread thread_;
};

} // namespace TestSupport
