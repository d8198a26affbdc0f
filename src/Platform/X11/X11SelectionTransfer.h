#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <xcb/xcb.h>

#include <atomic>
#include <memory>
#include <optional>

// One window on a connection of its own, to which the clipboard's owner
// hands over its data (ICCCM selection transfer, INCR included). Every wait
// for the owner ends at a deadline, or at once when `stop` is set. Used on
// one thread at a time.
class X11SelectionTransfer {
public:
    struct Fetched {
        enum class Status {
            complete,
            // The owner had more than was taken, or did not send it in time.
            cut,
            // The owner answered that it cannot give this target.
            refused,
            // No answer in time, or the transfer broke, before any byte came.
            failed,
        };
        Status status = Status::failed;
        QByteArray bytes;
    };

    // Nothing when the display is out of reach.
    static std::unique_ptr<X11SelectionTransfer> open(
        const QByteArray& displayName, std::shared_ptr<const std::atomic<bool>> stop);
    ~X11SelectionTransfer();
    X11SelectionTransfer(const X11SelectionTransfer&) = delete;
    X11SelectionTransfer& operator=(const X11SelectionTransfer&) = delete;

    // The names of the targets the owner offers (empty when it refuses to
    // say); nothing when it did not answer in time.
    std::optional<QList<QByteArray>> targets(const QDeadlineTimer& deadline);
    // At most maxBytes of the data under the target.
    Fetched fetch(const QByteArray& target, qsizetype maxBytes, const QDeadlineTimer& deadline);
    // Whether the owner is still sending pieces of a transfer that was cut.
    bool isMidTransfer() const { return midTransfer_; }
    // Takes the rest of a cut transfer and drops it, so that the owner ends it
    // as usual: each piece may take pieceMs, all of them wholeMs.
    void drainRest(int pieceMs, int wholeMs);

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };

    X11SelectionTransfer() = default;
    xcb_atom_t atom(const QByteArray& name) const;
    // Asks the owner to put the target on our property; whether it did.
    std::optional<bool> convert(xcb_atom_t target, const QDeadlineTimer& deadline);
    bool waitForNewPiece(const QDeadlineTimer& deadline);
    // Up to keep bytes of the property appended to `into`, then the property
    // deleted; the property's whole length, or nothing on a broken connection.
    std::optional<qsizetype> takeProperty(qsizetype keep, QByteArray* into, xcb_atom_t* type = nullptr);

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    std::shared_ptr<const std::atomic<bool>> stop_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    xcb_atom_t incr_ = XCB_ATOM_NONE;
    xcb_atom_t property_ = XCB_ATOM_NONE;
    bool midTransfer_ = false;
};
