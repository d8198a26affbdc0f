#include "Platform/X11/X11ClipboardTextReader.h"

#include "Platform/X11/X11Reply.h"

#include <QDeadlineTimer>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// How long the owner may take over each piece of the rest, which nobody waits for.
constexpr int drainPieceMs = 5000;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

enum class Encoding { utf8, latin1 };

// One transfer: the connection, the window the owner writes to and its property.
struct Transfer {
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    xcb_atom_t incr = XCB_ATOM_NONE;
};

using EventFilter = std::function<bool(const xcb_generic_event_t&)>;

// The next event that `wanted` takes, or nothing once the deadline passed
// or the connection broke.
X11Reply<xcb_generic_event_t> nextEvent(xcb_connection_t* c, const QDeadlineTimer& deadline, const EventFilter& wanted)
{
    for (;;) {
        while (auto event = X11Reply<xcb_generic_event_t>(xcb_poll_for_event(c))) {
            if (wanted(*event)) {
                return event;
            }
        }
        const qint64 leftMs = deadline.remainingTime();
        if (xcb_connection_has_error(c) != 0 || leftMs == 0) {
            return {};
        }
        pollfd descriptor { xcb_get_file_descriptor(c), POLLIN, 0 };
        ::poll(&descriptor, 1, int(std::clamp<qint64>(leftMs, 1, 1000)));
    }
}

EventFilter newValueOf(const Transfer& transfer)
{
    return [window = transfer.window, property = transfer.property](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
            return false;
        }
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return notify.window == window && notify.atom == property && notify.state == XCB_PROPERTY_NEW_VALUE;
    };
}

// At most `limit` bytes of the transfer's property; a property read whole
// is deleted with `deleteRead`, which asks the owner for the next piece.
X11Reply<xcb_get_property_reply_t> readProperty(const Transfer& transfer, qsizetype limit, bool deleteRead)
{
    xcb_connection_t* c = transfer.connection.get();
    const qsizetype wholeUnits = limit / 4 + (limit % 4 != 0 ? 1 : 0);
    const auto units = uint32_t(std::min<qsizetype>(wholeUnits, std::numeric_limits<uint32_t>::max() / 4));
    return X11Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c,
        xcb_get_property(
            c, deleteRead ? 1 : 0, transfer.window, transfer.property, XCB_GET_PROPERTY_TYPE_ANY, 0, units),
        nullptr));
}

// Takes the rest of an incremental transfer and drops it, so that the owner
// ends the transfer as usual instead of waiting for us.
void drainRest(const Transfer& transfer)
{
    for (;;) {
        if (!nextEvent(transfer.connection.get(), QDeadlineTimer(drainPieceMs), newValueOf(transfer))) {
            return;
        }
        const auto piece = readProperty(transfer, std::numeric_limits<qsizetype>::max(), true);
        if (!piece || xcb_get_property_value_length(piece.get()) == 0) {
            return;
        }
    }
}

// The bytes without a character cut short at their end.
QByteArray wholeUtf8Characters(QByteArray bytes)
{
    qsizetype lead = bytes.size() - 1;
    while (lead >= 0 && bytes.size() - lead < 4 && (uchar(bytes[lead]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead < 0) {
        return bytes;
    }
    const auto first = uchar(bytes[lead]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (bytes.size() - lead < length) {
        bytes.truncate(lead);
    }
    return bytes;
}

ClipboardTextReader::Result readResult(const QByteArray& bytes, Encoding encoding, bool isComplete)
{
    ClipboardTextReader::Result result;
    result.status = ClipboardTextReader::Result::Status::read;
    result.text
        = encoding == Encoding::latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(wholeUtf8Characters(bytes));
    result.isComplete = isComplete;
    return result;
}

struct Targets {
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    std::array<std::pair<xcb_atom_t, Encoding>, 3> text {};
};

// The connection and the window the owner writes to, with the names of the
// clipboard and of the text targets; nothing when the display is out of reach.
std::shared_ptr<Transfer> openTransfer(const QByteArray& displayName, Targets& targets)
{
    auto transfer = std::make_shared<Transfer>();
    int screenNumber = 0;
    transfer->connection.reset(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber));
    xcb_connection_t* c = transfer->connection.get();
    if (xcb_connection_has_error(c) != 0) {
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return nullptr;
    }
    const std::array<const char*, 5> names { "CLIPBOARD", "UTF8_STRING", "INCR", "text/plain;charset=utf-8",
        "VISTEL_CLIPBOARD_TEXT" };
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies {};
    for (std::size_t i = 0; i < names.size(); ++i) {
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
    }
    std::array<xcb_atom_t, names.size()> atoms {};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const X11Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, cookies[i], nullptr));
        if (!atom) {
            return nullptr;
        }
        atoms[i] = atom->atom;
    }
    targets.clipboard = atoms[0];
    targets.text = { std::pair { atoms[1], Encoding::utf8 }, std::pair { atoms[3], Encoding::utf8 },
        std::pair { xcb_atom_t(XCB_ATOM_STRING), Encoding::latin1 } };
    transfer->incr = atoms[2];
    transfer->property = atoms[4];
    transfer->window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, transfer->window, screens.data->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    return transfer;
}

// The text under the transfer's property: whole when it fits in maxBytes,
// else its start, the rest of a transfer in pieces left to `drain`.
ClipboardTextReader::Result take(
    const std::shared_ptr<Transfer>& transfer, qsizetype maxBytes, Encoding encoding, int answerMs, SerialQueue& drain)
{
    xcb_connection_t* c = transfer->connection.get();
    const auto head = readProperty(*transfer, maxBytes, false);
    if (!head) {
        return {};
    }
    if (head->type != transfer->incr) {
        const auto* value = static_cast<const char*>(xcb_get_property_value(head.get()));
        const qsizetype length = xcb_get_property_value_length(head.get());
        const QByteArray bytes(value, std::min(length, maxBytes));
        xcb_delete_property(c, transfer->window, transfer->property);
        xcb_flush(c);
        return readResult(bytes, encoding, head->bytes_after == 0 && length <= maxBytes);
    }
    // In pieces: each comes once the last one was deleted, the first once
    // the announcement was.
    xcb_delete_property(c, transfer->window, transfer->property);
    xcb_flush(c);
    QByteArray bytes;
    for (;;) {
        if (!nextEvent(c, QDeadlineTimer(answerMs), newValueOf(*transfer))) {
            return {};
        }
        const auto piece = readProperty(*transfer, std::numeric_limits<qsizetype>::max(), true);
        if (!piece) {
            return {};
        }
        const int length = xcb_get_property_value_length(piece.get());
        if (length == 0) {
            return readResult(bytes, encoding, true);
        }
        bytes.append(static_cast<const char*>(xcb_get_property_value(piece.get())),
            std::min<qsizetype>(length, maxBytes - bytes.size()));
        if (bytes.size() >= maxBytes) {
            drain.async([transfer] { drainRest(*transfer); });
            return readResult(bytes, encoding, false);
        }
    }
}

} // namespace

X11ClipboardTextReader::X11ClipboardTextReader(QByteArray displayName, int answerMs)
    : displayName_(std::move(displayName))
    , answerMs_(answerMs)
    , drain_(QStringLiteral("vistel.clipboard.text-drain"))
{
}

ClipboardTextReader::Result X11ClipboardTextReader::read(qsizetype maxBytes)
{
    Targets targets;
    const std::shared_ptr<Transfer> transfer = openTransfer(displayName_, targets);
    if (!transfer) {
        return {};
    }
    xcb_connection_t* c = transfer->connection.get();
    const QDeadlineTimer deadline(answerMs_);
    for (const auto& [target, encoding] : targets.text) {
        xcb_convert_selection(c, transfer->window, targets.clipboard, target, transfer->property, XCB_CURRENT_TIME);
        xcb_flush(c);
        const auto answer = nextEvent(c, deadline, [window = transfer->window](const xcb_generic_event_t& event) {
            return (event.response_type & 0x7F) == XCB_SELECTION_NOTIFY
                && reinterpret_cast<const xcb_selection_notify_event_t&>(event).requestor == window;
        });
        if (!answer) {
            return {};
        }
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property != XCB_ATOM_NONE) {
            return take(transfer, maxBytes, encoding, answerMs_, drain_);
        }
    }
    Result notOffered;
    notOffered.status = Result::Status::notOffered;
    return notOffered;
}
