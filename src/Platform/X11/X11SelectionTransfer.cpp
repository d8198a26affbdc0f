/*
 * Fetches clipboard data from its owner: a conversion request goes out, the owner's
 * SelectionNotify comes back, and the data is read from one property on a window that is never
 * mapped. open() sets up connection, window and atoms; targets() and fetch() both go through
 * convert() and then takeProperty(), whose delete also asks an INCR owner for its next piece. All
 * requests share that one property, so they must run one after another. A fetch that ends while
 * pieces are still due leaves midTransfer_ set for drainRest() to work off.
 */
#include "Platform/X11/X11SelectionTransfer.h"

#include "Platform/X11/X11Reply.h"

#include <poll.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// How long one look for events may sleep: a stop is seen within this.
constexpr int sliceMs = 50;
// The targets a sane owner offers fit in far fewer atoms.
constexpr uint32_t maxTargets = 1024;

using EventFilter = std::function<bool(const xcb_generic_event_t&)>;

} // namespace

std::unique_ptr<X11SelectionTransfer> X11SelectionTransfer::open(
    const QByteArray& displayName, std::shared_ptr<const std::atomic<bool>> stop)
{
    std::unique_ptr<X11SelectionTransfer> transfer(new X11SelectionTransfer);
    transfer->stop_ = std::move(stop);
    int screenNumber = 0;
    transfer->connection_.reset(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber));
    xcb_connection_t* c = transfer->connection_.get();
    // xcb_connect() hands back a connection object even when it fails, so the error is asked for
    // here; the early return still releases the object through its deleter.
    if (xcb_connection_has_error(c) != 0) {
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display name picks the screen: ":0.1" gives screenNumber 1, hence one step.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return nullptr;
    }
    transfer->clipboard_ = transfer->atom("CLIPBOARD");
    transfer->targets_ = transfer->atom("TARGETS");
    transfer->incr_ = transfer->atom("INCR");
    transfer->property_ = transfer->atom("VISTEL_CLIPBOARD_DATA");
    // The last of four round trips: a connection that broke during any of them shows here as a
    // missing atom.
    if (transfer->property_ == XCB_ATOM_NONE) {
        return nullptr;
    }
    transfer->window_ = xcb_generate_id(c);
    // Without this mask the server would report no property changes, and waitForNewPiece() would
    // always run into its deadline. SelectionNotify needs no mask.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, transfer->window_, screens.data->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    return transfer;
}

// Closing the connection also makes the server destroy the window, so nothing is destroyed by
// hand.
X11SelectionTransfer::~X11SelectionTransfer() = default;

xcb_atom_t X11SelectionTransfer::atom(const QByteArray& name) const
{
    xcb_connection_t* c = connection_.get();
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE means the request
    // failed, not that the name is new.
    const X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

namespace {

// The next event that `wanted` takes, or nothing once the deadline passed,
// the stop was set or the connection broke.
X11Reply<xcb_generic_event_t> nextEvent(
    xcb_connection_t* c, const QDeadlineTimer& deadline, const std::atomic<bool>& stop, const EventFilter& wanted)
{
    for (;;) {
        // Whatever is queued is looked at before the deadline, so an answer already here counts
        // even when time is up. Events the filter turns down are dropped, not kept for a later
        // call.
        while (auto event = X11Reply<xcb_generic_event_t>(xcb_poll_for_event(c))) {
            if (wanted(*event)) {
                return event;
            }
        }
        // A deadline that never expires gives -1, so only 0 means time is up. With 120 ms left and
        // no events, the sleeps are about 50, 50 and 20 ms.
        const qint64 leftMs = deadline.remainingTime();
        if (stop.load() || xcb_connection_has_error(c) != 0 || leftMs == 0) {
            return {};
        }
        pollfd descriptor { xcb_get_file_descriptor(c), POLLIN, 0 };
        ::poll(&descriptor, 1, int(std::clamp<qint64>(leftMs < 0 ? sliceMs : leftMs, 1, sliceMs)));
    }
}

} // namespace

std::optional<bool> X11SelectionTransfer::convert(xcb_atom_t target, const QDeadlineTimer& deadline)
{
    xcb_connection_t* c = connection_.get();
    // Clears what an earlier transfer may have left, so that it cannot be read as this answer.
    xcb_delete_property(c, window_, property_);
    xcb_convert_selection(c, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    // Polling for events does not send buffered requests; without the flush the owner might not be
    // asked before the deadline.
    xcb_flush(c);
    const auto answer = nextEvent(c, deadline, *stop_, [this, target](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        // The top bit marks events sent by another client, as the owner's answer is, and is masked
        // off. Comparing the target passes over a late answer to a request for another one.
        return (event.response_type & 0x7F) == XCB_SELECTION_NOTIFY && notify.requestor == window_
            && notify.target == target;
    });
    if (!answer) {
        return std::nullopt;
    }
    return reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property != XCB_ATOM_NONE;
}

std::optional<qsizetype> X11SelectionTransfer::takeProperty(qsizetype keep, QByteArray* into, xcb_atom_t* type)
{
    xcb_connection_t* c = connection_.get();
    // Only what is kept is fetched; the length comes with it.
    const qsizetype units = std::min<qsizetype>(keep / 4 + 1, std::numeric_limits<uint32_t>::max() / 4);
    // The server counts in units of four bytes: keep = 10 asks for 3 units, 12 bytes, of which 10
    // are appended below.
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t(units)), nullptr));
    // GetProperty's own delete flag has no effect while unread bytes remain, so the delete is a
    // request of its own.
    xcb_delete_property(c, window_, property_);
    xcb_flush(c);
    if (!reply) {
        return std::nullopt;
    }
    const int length = xcb_get_property_value_length(reply.get());
    if (into != nullptr) {
        into->append(static_cast<const char*>(xcb_get_property_value(reply.get())),
            std::min<qsizetype>(length, std::max<qsizetype>(keep, 0)));
    }
    if (type != nullptr) {
        *type = reply->type;
    }
    // For a 5000-byte property read with keep = 10, this is 12 + 4988 = 5000.
    return qsizetype(length) + qsizetype(reply->bytes_after);
}

bool X11SelectionTransfer::waitForNewPiece(const QDeadlineTimer& deadline)
{
    return bool(nextEvent(connection_.get(), deadline, *stop_, [this](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        // Our own deletes raise PropertyNotify too, with another state; taking one of those for a
        // piece would read an empty property and end the transfer early.
        return (event.response_type & 0x7F) == XCB_PROPERTY_NOTIFY && notify.window == window_
            && notify.atom == property_ && notify.state == XCB_PROPERTY_NEW_VALUE;
    }));
}

std::optional<QList<QByteArray>> X11SelectionTransfer::targets(const QDeadlineTimer& deadline)
{
    const auto converted = convert(targets_, deadline);
    if (!converted) {
        return std::nullopt;
    }
    QList<QByteArray> names;
    if (!*converted) {
        return names;
    }
    QByteArray bytes;
    xcb_atom_t type = XCB_ATOM_NONE;
    if (!takeProperty(qsizetype(maxTargets) * 4, &bytes, &type) || type != XCB_ATOM_ATOM) {
        return names;
    }
    xcb_connection_t* c = connection_.get();
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(bytes.constData());
    const qsizetype count = bytes.size() / qsizetype(sizeof(xcb_atom_t));
    // All names are requested before the first reply is read, so the list costs about one round
    // trip instead of one per atom.
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (qsizetype i = 0; i < count; ++i) {
        cookies.push_back(xcb_get_atom_name(c, atoms[i]));
    }
    for (const xcb_get_atom_name_cookie_t cookie : cookies) {
        const X11Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, cookie, nullptr));
        if (name) {
            names << QByteArray(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
        }
    }
    return names;
}

X11SelectionTransfer::Fetched X11SelectionTransfer::fetch(
    const QByteArray& target, qsizetype maxBytes, const QDeadlineTimer& deadline)
{
    Fetched fetched;
    const xcb_atom_t targetAtom = atom(target);
    const auto converted = targetAtom == XCB_ATOM_NONE ? std::nullopt : convert(targetAtom, deadline);
    if (!converted) {
        return fetched;
    }
    if (!*converted) {
        fetched.status = Fetched::Status::refused;
        return fetched;
    }
    xcb_atom_t type = XCB_ATOM_NONE;
    const auto length = takeProperty(maxBytes, &fetched.bytes, &type);
    if (!length) {
        return fetched;
    }
    if (type != incr_) {
        // The bytes are already trimmed: 5000 bytes under a limit of 4096 give 4096 bytes and
        // "cut".
        fetched.status = *length <= maxBytes ? Fetched::Status::complete : Fetched::Status::cut;
        return fetched;
    }
    // In pieces: each comes once the last one was deleted, the first once
    // the announcement was.
    fetched.bytes.clear();
    for (;;) {
        if (!waitForNewPiece(deadline)) {
            // After a timeout the owner may still hold more pieces, so the rest is marked for
            // draining; after a stop it is not.
            midTransfer_ = !stop_->load();
            fetched.status = fetched.bytes.isEmpty() ? Fetched::Status::failed : Fetched::Status::cut;
            return fetched;
        }
        const auto piece = takeProperty(maxBytes - fetched.bytes.size(), &fetched.bytes);
        if (!piece) {
            fetched.status = Fetched::Status::failed;
            return fetched;
        }
        // An empty piece is how INCR marks the end.
        if (*piece == 0) {
            fetched.status = Fetched::Status::complete;
            return fetched;
        }
        // With a limit of 100 and pieces of 60, the second adds only 40. The empty last piece is
        // still due, even if the data fitted exactly.
        if (fetched.bytes.size() >= maxBytes) {
            midTransfer_ = true;
            fetched.status = Fetched::Status::cut;
            return fetched;
        }
    }
}

void X11SelectionTransfer::drainRest(int pieceMs, int wholeMs)
{
    const QDeadlineTimer whole(wholeMs);
    while (midTransfer_) {
        QDeadlineTimer piece(pieceMs);
        // No piece may outlast the whole: with 300 ms per piece and 1000 in all, a wait begun
        // after 800 gets 200.
        if (whole.deadline() < piece.deadline()) {
            piece = whole;
        }
        // midTransfer_ stays set here, so isMidTransfer() still tells that the end was not seen.
        if (!waitForNewPiece(piece)) {
            return;
        }
        const auto length = takeProperty(0, nullptr);
        midTransfer_ = length && *length > 0;
    }
}
