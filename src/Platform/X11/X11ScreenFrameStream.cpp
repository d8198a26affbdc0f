/*
 * Records a rectangle of the X root window at a steady rate and passes each picture to a callback.
 * start() connects, places the rectangle and tries to share memory with the server; the thread in
 * run() then waits for each slot, grabs, copies the pixels into a pooled image and draws the
 * pointer in. stop() joins that thread before closing the connection, so connection and pool need
 * no lock of their own.
 */
#include "Platform/X11/X11ScreenFrameStream.h"

#include "Platform/ScreenCaptureError.h"

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

using Clock = std::chrono::steady_clock;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Draws a premultiplied ARGB cursor image over the frame.
void drawCursor(QImage& frame, const uint32_t* pixels, QRect cursorRect)
{
    // Clipped to the frame, so a pointer partly outside it is drawn in part; an empty intersection
    // runs neither loop.
    const QRect visible = cursorRect.intersected(frame.rect());
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(frame.scanLine(y));
        const uint32_t* source = pixels + size_t(y - cursorRect.y()) * size_t(cursorRect.width());
        for (int x = visible.left(); x <= visible.right(); ++x) {
            const uint32_t s = source[x - cursorRect.x()];
            const uint32_t alpha = s >> 24;
            if (alpha == 0) {
                continue;
            }
            const uint32_t d = row[x];
            uint32_t out = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                // The source is already multiplied by its alpha, so only the frame's part is
                // scaled. With alpha 128, a source channel of 0 over 100 gives 100 * 127 / 255 =
                // 49.
                const uint32_t channel = ((s >> shift) & 0xff) + ((d >> shift) & 0xff) * (255 - alpha) / 255;
                // Capped because a source channel larger than its alpha could carry into the next
                // channel.
                out |= std::min<uint32_t>(channel, 255) << shift;
            }
            row[x] = out;
        }
    }
}

} // namespace

// Everything the stream owns. Once the thread runs, the connection, the shared memory and the pool
// are its alone until stop() has joined it.
struct X11ScreenFrameStream::Private {
    QByteArray displayName;
    ScreenFrameStreamConfiguration configuration;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    QRect rootRect;
    QRect grab;
    // Where the grab lands in the frame (non-zero only when the display is
    // smaller than the output).
    QPoint offset;
    bool hasXFixes = false;

    // Set together with shmAddress; 0 means that grabs use plain GetImage.
    xcb_shm_seg_t segment = 0;
    void* shmAddress = nullptr;

    // Frames are reused once every receiver has let go of them: a fresh
    // 4K frame each time would map and unmap 33 MB per grab, and unmapping
    // memory that other threads have touched costs every core a TLB flush.
    std::vector<QImage> pool;

    std::thread thread;
    // Guards stopping and nothing else.
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;

    ~Private() { disconnect(); }

    // Can be called repeatedly and on a half-made connection, since each resource is cleared once
    // it is released. The thread must not be running.
    void disconnect()
    {
        if (connection) {
            if (segment) {
                xcb_shm_detach(connection, segment);
            }
            xcb_disconnect(connection);
            connection = nullptr;
        }
        if (shmAddress) {
            shmdt(shmAddress);
            shmAddress = nullptr;
        }
        segment = 0;
    }

    // Looks for a monitor with this id first. Failing that, 0 or the root window's id means the
    // whole screen, and another id throws.
    QRect displayRect(quint32 displayID)
    {
        Reply<xcb_randr_get_monitors_reply_t> monitors(
            xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
        if (monitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* info = it.data;
                // A display's id is its first output, or its name atom without one.
                const quint32 id = info->nOutput > 0 ? xcb_randr_monitor_info_outputs(it.data)[0] : info->name;
                if (id == displayID) {
                    return QRect(info->x, info->y, info->width, info->height);
                }
            }
        }
        if (displayID == 0 || displayID == root) {
            return rootRect;
        }
        throw ScreenCaptureError(QStringLiteral("Display %1 not found").arg(displayID));
    }

    // Sets up a segment that the server writes pixels into, sparing their trip through the socket.
    // It is optional: each failure returns with segment still 0. A 1920 x 1080 grab needs 1920 *
    // 1080 * 4 = 8294400 bytes.
    void attachSharedMemory()
    {
        const bool present = xcb_get_extension_data(connection, &xcb_shm_id)->present;
        if (!present) {
            return;
        }
        Reply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
        if (!version) {
            return;
        }
        const int id = shmget(IPC_PRIVATE, size_t(grab.width()) * size_t(grab.height()) * 4, IPC_CREAT | 0600);
        if (id < 0) {
            return;
        }
        void* address = shmat(id, nullptr, 0);
        const xcb_shm_seg_t seg = xcb_generate_id(connection);
        // The checked request waits for the server's verdict, so the server has attached or
        // refused before the segment is marked for removal below.
        Reply<xcb_generic_error_t> error(address == reinterpret_cast<void*>(-1)
                ? nullptr
                : xcb_request_check(connection, xcb_shm_attach_checked(connection, seg, uint32_t(id), 0)));
        // Removed with the last detach, even if we crash.
        shmctl(id, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1)) {
            return;
        }
        if (error) {
            shmdt(address);
            return;
        }
        shmAddress = address;
        segment = seg;
    }

    void connect()
    {
        int screenNumber = 0;
        connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
        if (xcb_connection_has_error(connection)) {
            // Closed here, before the throw; the later throw for the pixel format leaves that to
            // start().
            disconnect();
            throw ScreenCaptureError(QStringLiteral("No X server connection"));
        }
        const xcb_setup_t* setup = xcb_get_setup(connection);
        auto screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && screens.rem; ++i) {
            xcb_screen_next(&screens);
        }
        root = screens.data->root;
        rootRect = QRect(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels);
        bool bpp32 = false;
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
            if (formats.data->depth == screens.data->root_depth && formats.data->bits_per_pixel == 32) {
                bpp32 = true;
            }
        }
        // The grab copies rows straight into RGB32 images, which needs four bytes per pixel with
        // the lowest byte first.
        if (!bpp32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
            throw ScreenCaptureError(QStringLiteral("Unsupported X pixel format"));
        }
        if (xcb_get_extension_data(connection, &xcb_xfixes_id)->present) {
            // XFixes expects a client to announce its version before it makes other requests.
            Reply<xcb_xfixes_query_version_reply_t> version(
                xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
            hasXFixes = version != nullptr;
        }
    }

    // Turns the configured source rectangle into root window pixels. Clipping to the root matters
    // because GetImage fails for a rectangle that reaches outside it.
    void placeGrab()
    {
        const QRect display = displayRect(configuration.displayID).intersected(rootRect);
        const QSize size = configuration.outputSize;
        if (display.isEmpty() || size.isEmpty()) {
            throw ScreenCaptureError(QStringLiteral("Nothing to record on display %1").arg(configuration.displayID));
        }
        const double s = configuration.scale > 0 ? configuration.scale : 1.0;
        QPoint origin(display.x() + qRound(configuration.sourceRect.x() * s),
            display.y() + qRound(configuration.sourceRect.y() * s));
        // Moved back inside the display where the rounded-up size sticks out.
        origin.setX(std::max(display.left(), std::min(origin.x(), display.right() + 1 - size.width())));
        origin.setY(std::max(display.top(), std::min(origin.y(), display.bottom() + 1 - size.height())));
        grab = QRect(origin, size).intersected(display);
        offset = QPoint(0, 0);
    }

    // A pooled frame that only the pool holds; written in place, so handing out
    // a copy afterwards shares its pixels instead of copying them.
    QImage* reusableFrame()
    {
        for (QImage& image : pool) {
            if (image.isDetached()) {
                return &image;
            }
        }
        // Reached when receivers still hold all eight frames.
        if (pool.size() >= maximumPooledFrames) {
            pool.erase(pool.begin()); // its receivers keep it alive as long as they need it
        }
        pool.emplace_back(configuration.outputSize, QImage::Format_RGB32);
        return pool.back().isNull() ? nullptr : &pool.back();
    }
    static constexpr size_t maximumPooledFrames = 8;

    // One frame with the pointer drawn in, or none when the grab failed.
    std::optional<QImage> grabFrame()
    {
        const uint16_t w = uint16_t(grab.width());
        const uint16_t h = uint16_t(grab.height());
        const uint8_t* pixels = nullptr;
        Reply<xcb_shm_get_image_reply_t> shmReply;
        Reply<xcb_get_image_reply_t> plainReply;
        if (segment) {
            shmReply.reset(xcb_shm_get_image_reply(connection,
                xcb_shm_get_image(connection, root, int16_t(grab.x()), int16_t(grab.y()), w, h, ~0u,
                    XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
                nullptr));
            // The segment was sized for this grab, so no length is checked. The next grab
            // overwrites these pixels, which is why they are copied out below.
            pixels = shmReply ? static_cast<const uint8_t*>(shmAddress) : nullptr;
        } else {
            plainReply.reset(xcb_get_image_reply(connection,
                xcb_get_image(
                    connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(grab.x()), int16_t(grab.y()), w, h, ~0u),
                nullptr));
            if (plainReply && xcb_get_image_data_length(plainReply.get()) >= int(w) * int(h) * 4) {
                pixels = xcb_get_image_data(plainReply.get());
            }
        }
        if (!pixels) {
            return std::nullopt;
        }
        QImage* frame = reusableFrame();
        if (!frame) {
            return std::nullopt;
        }
        // A grab smaller than the output leaves a part uncovered, where a reused frame would show
        // old pixels.
        if (grab.size() != configuration.outputSize) {
            frame->fill(Qt::black);
        }
        // Rows have no padding at 32 bits per pixel, so a width of 1366 gives 5464 bytes.
        const size_t stride = size_t(w) * 4;
        for (int y = 0; y < h; ++y) {
            std::memcpy(frame->scanLine(y + offset.y()) + offset.x() * 4, pixels + stride * size_t(y), stride);
        }
        if (configuration.showsCursor && hasXFixes) {
            addCursor(*frame);
        }
        return *frame;
    }

    void addCursor(QImage& frame)
    {
        Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
            xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr));
        if (!cursor || cursor->width == 0 || cursor->height == 0) {
            return;
        }
        // The cursor position is that of its hotspot. With x 500, hotspot 4 and a grab starting at
        // 100, the image begins at 396 in the frame, before the offset.
        const QRect rect(cursor->x - cursor->xhot - grab.x() + offset.x(),
            cursor->y - cursor->yhot - grab.y() + offset.y(), cursor->width, cursor->height);
        drawCursor(frame, xcb_xfixes_get_cursor_image_cursor_image(cursor.get()), rect);
    }

    // Body of the capture thread; both handlers run on it. They must not call stop(), which would
    // make the thread join itself. onStopped may be empty and is called only when the connection
    // is lost, not after stop().
    void run(const FrameHandler& onFrame, const StopHandler& onStopped)
    {
        // At 60 frames per second this is 16666666 ns; a rate of 0 or less counts as 1.
        const auto period = std::chrono::nanoseconds(1000000000 / std::max(1, configuration.fps));
        auto next = Clock::now();
        for (;;) {
            {
                std::unique_lock lock(mutex);
                // The first deadline has already passed, so the first frame comes at once. Later
                // waits end at the slot or as soon as stop() wakes them.
                wake.wait_until(lock, next, [this] { return stopping; });
                if (stopping) {
                    return;
                }
            }
            // Taken before the grab, so the time spent copying does not shift the stamp.
            const qint64 timeNs = nowNs();
            std::optional<QImage> frame = grabFrame();
            if (!frame) {
                // A failed grab on a live connection costs just this slot and is tried again at
                // the next.
                if (xcb_connection_has_error(connection)) {
                    if (onStopped) {
                        onStopped();
                    }
                    return;
                }
            } else {
                onFrame(*frame, timeNs);
            }
            // A late grab skips the slots it missed instead of bunching frames.
            next += period;
            const auto now = Clock::now();
            if (next < now) {
                next = now;
            }
        }
    }
};

X11ScreenFrameStream::X11ScreenFrameStream(
    const QByteArray& displayName, const ScreenFrameStreamConfiguration& configuration)
    : d(std::make_unique<Private>())
{
    d->displayName = displayName;
    d->configuration = configuration;
}

X11ScreenFrameStream::~X11ScreenFrameStream()
{
    stop();
}

void X11ScreenFrameStream::start(FrameHandler onFrame, StopHandler onStopped)
{
    // A thread that ended by itself stays joinable, so even then stop() must be called before a
    // new start.
    if (d->thread.joinable() || d->connection) {
        throw ScreenCaptureError(QStringLiteral("The stream has already started"));
    }
    try {
        // The order is fixed: placing the grab asks the server for its monitors, and the shared
        // segment takes its size from the grab.
        d->connect();
        d->placeGrab();
        d->attachSharedMemory();
    } catch (...) {
        d->disconnect();
        throw;
    }
    d->stopping = false;
    d->thread = std::thread(
        [this, onFrame = std::move(onFrame), onStopped = std::move(onStopped)] { d->run(onFrame, onStopped); });
}

void X11ScreenFrameStream::stop()
{
    {
        std::lock_guard lock(d->mutex);
        // Set under the mutex, or the thread could test the flag, miss the notification and sleep
        // until its next slot.
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->thread.joinable()) {
        d->thread.join();
    }
    // Only after the join, since a grab may be using the connection and the shared memory until
    // then.
    d->disconnect();
}

// In root window pixels. It is empty before the first start() and keeps its value after stop().
QRect X11ScreenFrameStream::grabRect() const
{
    return d->grab;
}
