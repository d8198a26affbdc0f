/*
 * Reads the clipboard into a snapshot: it asks the owner for its targets, lets the request choose
 * among the resulting types, and fetches the chosen ones one after another. read() runs this on
 * the read queue and posts the result to the handler, while readNow() does the work on the calling
 * thread. A transfer left unfinished moves to the drain queue together with its connection, and
 * the next fetch opens a new one.
 */
#include "Platform/X11/X11ClipboardReader.h"

#include "Platform/MainThread.h"
#include "Platform/Pasteboard.h"
#include "Platform/X11/X11SelectionTransfer.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <array>

namespace {

// The X targets of plain text, in the order they are asked for; STRING is Latin-1.
constexpr std::array<const char*, 4> textTargets { "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING" };
// Targets of the selection protocol itself, which are no content.
constexpr std::array<const char*, 6> protocolTargets { "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE",
    "INCR" };

template <std::size_t N> bool isOneOf(const QByteArray& name, const std::array<const char*, N>& names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The types the owner offers, named as the program names them: every target
// of plain text is text/plain.
QStringList typesOf(const QList<QByteArray>& targets)
{
    QStringList types;
    for (const QByteArray& target : targets) {
        if (isOneOf(target, protocolTargets)) {
            continue;
        }
        const QString type = isOneOf(target, textTargets) || target == "TEXT" || target == "COMPOUND_TEXT"
            ? PasteboardType::plainText
            : QString::fromUtf8(target);
        // Targets that share a type give one entry, at the place of the first: UTF8_STRING, STRING
        // and image/png become plain text and image/png.
        if (!types.contains(type)) {
            types << type;
        }
    }
    return types;
}

// The targets to ask for a type, in order.
QList<QByteArray> targetsFor(const QString& type, const QList<QByteArray>& offered)
{
    if (type != PasteboardType::plainText) {
        return { type.toUtf8() };
    }
    QList<QByteArray> targets;
    for (const char* target : textTargets) {
        if (offered.contains(target)) {
            targets << target;
        }
    }
    // Empty when none of the known text targets is offered, in which case nothing is fetched.
    return targets;
}

PasteboardSnapshot::Data dataOf(
    const X11SelectionTransfer::Fetched& fetched, const QByteArray& target, qsizetype maxBytes)
{
    const bool complete = fetched.status == X11SelectionTransfer::Fetched::Status::complete;
    if (target != "STRING") {
        return { fetched.bytes, complete };
    }
    // Latin-1 can grow in UTF-8: 10 bytes of "é" become 20, so the byte limit has to be applied
    // again after the conversion.
    PasteboardSnapshot::Data data = PasteboardText::utf8Prefix(QString::fromLatin1(fetched.bytes), maxBytes);
    // Either cut makes the data incomplete, the one during the transfer or the one after the
    // conversion.
    data.isComplete = data.isComplete && complete;
    return data;
}

} // namespace

X11ClipboardReader::X11ClipboardReader(QByteArray displayName)
    : displayName_(std::move(displayName))
    , abandoned_(std::make_shared<std::atomic<bool>>(false))
    , drain_(QStringLiteral("vistel.clipboard.drain"))
    , reads_(QStringLiteral("vistel.clipboard.read"))
{
}

X11ClipboardReader::~X11ClipboardReader()
{
    // Every wait for an owner sees this within a moment; the queues then end.
    *abandoned_ = true;
}

void X11ClipboardReader::read(const PasteboardRequest& request, QObject* context, Handler handler)
{
    MainThread::check("X11ClipboardReader::read");
    // The delivery is built from the context on the main thread, before the work moves to the
    // queue.
    reads_.async([this, request, delivery = MainThread::Delivery(context), handler = std::move(handler)] {
        PasteboardSnapshot snapshot = readNow(request);
        delivery.post([handler, snapshot = std::move(snapshot)] { handler(snapshot); });
    });
}

PasteboardSnapshot X11ClipboardReader::readNow(const PasteboardRequest& request)
{
    // One deadline for the whole read: with a timeout of 1000 ms and 700 ms spent on the target
    // list, 300 ms remain for all fetches together.
    const QDeadlineTimer deadline(request.timeoutMs);
    PasteboardSnapshot snapshot;
    std::shared_ptr<X11SelectionTransfer> transfer = X11SelectionTransfer::open(displayName_, abandoned_);
    const auto targets = transfer ? transfer->targets(deadline) : std::nullopt;
    if (!targets) {
        return snapshot;
    }
    // Set only once the owner has listed its targets; a failed connection or a missing answer
    // returns the snapshot as it was created.
    snapshot.answered = true;
    snapshot.types = typesOf(*targets);
    for (const PasteboardRequest::Wanted& wanted : request.choose(snapshot.types)) {
        if (!snapshot.offers(wanted.type)) {
            continue;
        }
        // Creates the entry before fetching, so a type whose targets are all refused still has
        // one, with default data.
        PasteboardSnapshot::Data& data = snapshot.data[wanted.type];
        for (const QByteArray& target : targetsFor(wanted.type, *targets)) {
            // Reopens only after an earlier fetch gave its connection to the drain.
            if (!transfer) {
                transfer = X11SelectionTransfer::open(displayName_, abandoned_);
            }
            const auto fetched
                = transfer ? transfer->fetch(target, wanted.maxBytes, deadline) : X11SelectionTransfer::Fetched {};
            if (transfer && transfer->isMidTransfer()) {
                // The captured pointer keeps the connection alive until the drain ends. The reset
                // keeps later fetches off a connection on which the owner is still sending pieces.
                drain_.async([transfer] { transfer->drainRest(drainPieceMs, drainWholeMs); });
                transfer.reset();
            }
            // Only a refusal moves on to the next target; any other outcome, even a partial one,
            // is kept.
            if (fetched.status != X11SelectionTransfer::Fetched::Status::refused) {
                data = dataOf(fetched, target, wanted.maxBytes);
                break;
            }
        }
    }
    return snapshot;
}
