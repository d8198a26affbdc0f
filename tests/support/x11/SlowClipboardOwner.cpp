/*
 * Owns the X11 CLIPBOARD from a connection and thread of its own, and answers paste requests as
 * slowly, endlessly or silently as the given behaviour asks. The constructor claims the selection
 * and starts run(), whose loop waits for events, answers requests and sends the pieces that are
 * due. Long texts go by the INCR protocol, where each piece waits until the requestor has deleted
 * the property that held the one before.
 */
#include "support/x11/SlowClipboardOwner.h"

#include "Platform/X11/X11Reply.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

namespace TestSupport {

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name)
{
    X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The property must be written before this is sent, as the requestor reads it on receipt.
// XCB_ATOM_NONE as the property means the request was refused.
void notify(xcb_connection_t* c, const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event {};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

// One incremental transfer to one requestor.
struct Transfer {
    // Set back to XCB_WINDOW_NONE when the transfer is over, which marks it for removal.
    xcb_window_t requestor = XCB_WINDOW_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    xcb_atom_t type = XCB_ATOM_NONE;
    qsizetype offset = 0;
    int pieces = 0;
    // When the next piece goes, once the requestor took the last one.
    std::optional<Clock::time_point> due;
};

} // namespace

SlowClipboardOwner::SlowClipboardOwner(Behaviour behaviour)
    : behaviour_(std::move(behaviour))
{
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) {
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = internAtom(connection_, "CLIPBOARD");
    xcb_set_selection_owner(connection_, window_, clipboard, XCB_CURRENT_TIME);
    // Claiming a selection has no reply of its own, so the server is asked who owns it; the round
    // trip also means the claim was handled before the constructor returns.
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard), nullptr));
    owns_ = owner && owner->owner == window_;
    thread_ = std::thread([this] { run(); });
}

SlowClipboardOwner::~SlowClipboardOwner()
{
    // The loop wakes at least every 20 ms and sees this. The join comes before the window and
    // connection go, since run() uses them.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (window_ != XCB_WINDOW_NONE) {
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
    }
    xcb_disconnect(connection_);
}

void SlowClipboardOwner::run()
{
    xcb_connection_t* c = connection_;
    const xcb_atom_t targetsAtom = internAtom(c, "TARGETS");
    const xcb_atom_t incr = internAtom(c, "INCR");
    std::vector<xcb_atom_t> offered;
    for (const QByteArray& name : behaviour_.targets) {
        offered.push_back(internAtom(c, name));
    }
    const QByteArray& text = behaviour_.text;
    // Ordinary text is cut up until an empty piece ends it: 10 bytes in pieces of 4 give 4, 4, 2
    // and 0. Endless text wraps around: "abc" in pieces of 5 gives "abcab", then from offset 5 % 3
    // = 2 "cabca".
    const auto pieceAt = [&](qsizetype offset) {
        if (!behaviour_.endless) {
            return text.mid(offset, behaviour_.pieceBytes);
        }
        QByteArray piece;
        while (piece.size() < behaviour_.pieceBytes && !text.isEmpty()) {
            piece += text.at((offset + piece.size()) % text.size());
        }
        return piece;
    };
    std::vector<Transfer> transfers;

    const auto answer = [&](const xcb_selection_request_event_t& request) {
        // Counted before the silent check, so a test can see that an unanswered request did
        // arrive.
        ++requests_;
        if (behaviour_.silent) {
            return;
        }
        // Older clients may name no property; the convention is then to use the target's atom.
        const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
        if (request.target == targetsAtom) {
            std::vector<xcb_atom_t> list { targetsAtom };
            list.insert(list.end(), offered.begin(), offered.end());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                uint32_t(list.size()), list.data());
            notify(c, request, property);
            return;
        }
        if (std::find(offered.begin(), offered.end(), request.target) == offered.end()) {
            notify(c, request, XCB_ATOM_NONE);
            return;
        }
        ++textRequests_;
        // Text that fits one piece is sent whole and does not touch the piece or transfer
        // counters.
        if (!behaviour_.endless && text.size() <= behaviour_.pieceBytes) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                uint32_t(text.size()), text.constData());
            notify(c, request, property);
            return;
        }
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The server reports property changes on another client's window only to those who ask.
        // Asking before the notification ensures the first deletion is not missed.
        xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &events);
        // INCR announces a lower bound for the size; for endless text this is the length of one
        // round.
        const auto size = uint32_t(text.size());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1, &size);
        notify(c, request, property);
        Transfer transfer;
        transfer.requestor = request.requestor;
        transfer.property = property;
        transfer.type = request.target;
        // Has no due time yet: the first piece waits until the requestor deletes the INCR
        // property.
        transfers.push_back(transfer);
    };
    const auto sendPiece = [&](Transfer& transfer) {
        transfer.due.reset();
        const QByteArray piece = pieceAt(transfer.offset);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, transfer.type, 8,
            uint32_t(piece.size()), piece.constData());
        // The empty property just written is the protocol's end mark. The entry is only flagged
        // here, because the caller is still looping over the list.
        if (piece.isEmpty()) {
            ++transfersFinished_;
            transfer.requestor = XCB_WINDOW_NONE;
            return;
        }
        transfer.offset += piece.size();
        ++transfer.pieces;
        ++piecesSent_;
    };

    while (!stop_) {
        xcb_flush(c);
        Clock::time_point wake = Clock::now() + std::chrono::milliseconds(20);
        for (const Transfer& transfer : transfers) {
            if (transfer.due) {
                wake = std::min(wake, *transfer.due);
            }
        }
        // Negative when a piece is overdue. The clamp below makes that 0, as poll() would take a
        // negative timeout to mean no limit.
        const auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
        pollfd descriptor { xcb_get_file_descriptor(c), POLLIN, 0 };
        ::poll(&descriptor, 1, int(std::clamp<long long>(leftMs, 0, 20)));
        if (xcb_connection_has_error(c) != 0) {
            return;
        }
        while (X11Reply<xcb_generic_event_t> event { xcb_poll_for_event(c) }) {
            // The top bit marks events sent by another client and is not part of the type.
            switch (event->response_type & 0x7F) {
            case XCB_SELECTION_REQUEST:
                answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event.get()));
                break;
            case XCB_SELECTION_CLEAR:
                owns_ = false;
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto& change = *reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                // Writing a piece raises this event too, with another state; only a deletion shows
                // that the requestor took it.
                if (change.state != XCB_PROPERTY_DELETE) {
                    break;
                }
                for (Transfer& transfer : transfers) {
                    // A negative limit never stops. With 2, deletions after the second piece are
                    // ignored and the transfer stays unfinished; with 0, nothing follows the INCR
                    // announcement.
                    const bool stopped
                        = behaviour_.piecesBeforeStop >= 0 && transfer.pieces >= behaviour_.piecesBeforeStop;
                    if (transfer.requestor == change.window && transfer.property == change.atom && !stopped) {
                        // With fastPieces at 3, the first three pieces go at once and the fourth
                        // is the first to wait for the interval.
                        const int pause = transfer.pieces < behaviour_.fastPieces ? 0 : behaviour_.pieceIntervalMs;
                        transfer.due = Clock::now() + std::chrono::milliseconds(pause);
                    }
                }
                break;
            }
            default:
                break;
            }
        }
        // Pieces are sent here rather than on the deletion, so a pause in one transfer does not
        // hold up other requests.
        for (Transfer& transfer : transfers) {
            if (transfer.due && *transfer.due <= Clock::now()) {
                sendPiece(transfer);
            }
        }
        transfers.erase(std::remove_if(transfers.begin(), transfers.end(),
                            [](const Transfer& transfer) { return transfer.requestor == XCB_WINDOW_NONE; }),
            transfers.end());
    }
}

} // namespace TestSupport
