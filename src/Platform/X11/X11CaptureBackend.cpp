/*
 * Lists windows and grabs pixels from one X screen over an XCB connection that the constructor
 * opens and the destructor closes. Calls that take or report points work out a fresh
 * DisplayLayout, from RandR monitors and the server's dpi, to convert to and from root pixels.
 * Display pixels come from grabRoot, through a shared-memory segment where that works and a plain
 * image request otherwise; single windows go through X11WindowPixmapGrab. Window queries are sent
 * in batches before their replies are read, which saves round trips. Without a connection, calls
 * that need the server throw, return false or do nothing.
 */
#include "Platform/X11/X11CaptureBackend.h"

#include "Platform/DisplayLayout.h"
#include "Platform/ScreenCaptureError.h"
#include "Platform/X11/EwmhWindowLevel.h"
#include "Platform/X11/X11ClientWindows.h"
#include "Platform/X11/X11GrabBuffers.h"
#include "Platform/X11/X11Image.h"
#include "Platform/X11/X11Reply.h"
#include "Platform/X11/X11WindowPixmapGrab.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>

namespace {

template <class T> using Reply = X11Reply<T>;

// Interned in this order into Private::atoms and looked up through the Atom enum, so a name and
// its enumerator must be added, moved or removed together.
const char* const atomNames[] = {
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
    "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_MODAL",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "RESOURCE_MANAGER",
};
// Indexes into Private::atoms: typeDock is 2, the place of _NET_WM_WINDOW_TYPE_DOCK in atomNames.
// atomCount must stay last, as it sizes the array and bounds the loop that reads the atom replies.
enum Atom {
    wmWindowType,
    typeDesktop,
    typeDock,
    typeNotification,
    typeDropdownMenu,
    typePopupMenu,
    typeMenu,
    typeTooltip,
    typeCombo,
    typeDnd,
    wmState,
    stateAbove,
    stateModal,
    stateHidden,
    stateSkipTaskbar,
    frameExtents,
    windowOpacity,
    activeWindow,
    wmName,
    utf8String,
    resourceManager,
    atomCount
};

} // namespace

// Connection state shared by the backend's methods. After a failed connect the connection is null,
// clients and segments are absent and just the options are filled in, so code must check the
// connection before it uses the rest.
struct X11CaptureBackend::Private {
    Options options;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    int rootWidth = 0;
    int rootHeight = 0;
    int rootDepth = 0;
    // Also false when the options ask for GrabMethod::getImage. The segments pool exists exactly
    // when this is true.
    bool hasShm = false;
    // Pixmaps over shared memory: a grab can be drawn by the server itself.
    bool hasSharedPixmaps = false;
    bool hasRandr = false;
    xcb_atom_t atoms[atomCount] = {};
    std::unique_ptr<X11ClientWindows> clients;
    // Monitor names by their atom, which names the same text while the
    // server runs: a grab then asks for the layout in one round trip.
    std::mutex monitorNamesMutex;
    std::map<xcb_atom_t, QString> monitorNames;

    // Shared-memory segments the server writes grabs into; each grab's image
    // is its segment, kept for the next grab of its size once the image is gone.
    std::unique_ptr<X11GrabBuffers> segments;

    // Throws with Cause::noDisplay, so a caller can tell a missing server from a failed grab; the
    // other errors thrown here pass no cause.
    void requireConnection() const
    {
        if (!connection) {
            throw ScreenCaptureError(QStringLiteral("No X server connection"), ScreenCaptureError::Cause::noDisplay);
        }
    }

    // The server's Xft.dpi, read afresh: the desktop may change it at any time.
    std::optional<int> serverDpi(xcb_get_property_cookie_t cookie) const
    {
        // A missing property comes back with format 0 and counts as no dpi, like a failed request.
        // Format 8 means plain bytes.
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
        if (!reply || reply->format != 8) {
            return std::nullopt;
        }
        return DisplayScaleRule::xftDpi(QByteArray(
            static_cast<const char*>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get())));
    }

    // Builds the monitor layout in root pixels, with a scale for each display. Names seen before
    // come from monitorNames, and new ones are requested together, so they cost one more wait at
    // most. If RandR is absent or lists nothing, a single display covering the root stands in.
    // Throws without a connection.
    DisplayLayout layout()
    {
        requireConnection();
        std::vector<DisplayLayout::NativeDisplay> displays;
        // The length counts 32-bit units, so up to 65536 * 4 = 262144 bytes of resources are read.
        // serverDpi collects the reply further down, after the monitor replies.
        auto resourcesCookie
            = xcb_get_property(connection, 0, root, atoms[resourceManager], XCB_ATOM_STRING, 0, 1 << 16);
        // Monitor names not seen before, by their place in the list.
        std::vector<std::pair<size_t, xcb_get_atom_name_cookie_t>> nameCookies;
        std::vector<xcb_atom_t> nameAtoms;
        if (hasRandr) {
            Reply<xcb_randr_get_monitors_reply_t> reply(
                xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
            if (reply) {
                // Held while the list is walked, but not while name replies are awaited. Two
                // threads may thus ask for the same new name, which is harmless: both store the
                // same text.
                std::lock_guard guard(monitorNamesMutex);
                for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                     xcb_randr_monitor_info_next(&it)) {
                    const xcb_randr_monitor_info_t* info = it.data;
                    // The ID is the monitor's first output, or its name atom if it has no outputs.
                    // captureDisplay looks a display up by this ID in a newly built layout, so it
                    // must not depend on the position in the list.
                    const quint32 id = info->nOutput > 0 ? xcb_randr_monitor_info_outputs(it.data)[0] : info->name;
                    const auto known = monitorNames.find(info->name);
                    displays.push_back({ id, QRect(info->x, info->y, info->width, info->height),
                        known == monitorNames.end() ? QString() : known->second, info->primary != 0 });
                    if (known == monitorNames.end()) {
                        // The index is taken after the push, so the name lands in the entry just
                        // added: for the second display it is 1.
                        nameCookies.emplace_back(displays.size() - 1, xcb_get_atom_name(connection, info->name));
                        nameAtoms.push_back(info->name);
                    }
                }
            }
        }
        for (size_t i = 0; i < nameCookies.size(); ++i) {
            // A failed reply leaves the name empty and out of the map, so the next call asks
            // again.
            Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(connection, nameCookies[i].second, nullptr));
            if (name) {
                const QString text
                    = QString::fromUtf8(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
                displays[nameCookies[i].first].name = text;
                std::lock_guard guard(monitorNamesMutex);
                monitorNames[nameAtoms[i]] = text;
            }
        }
        const std::optional<int> dpi = serverDpi(resourcesCookie);
        if (displays.empty()) {
            displays.push_back({ root, QRect(0, 0, rootWidth, rootHeight), QStringLiteral("screen"), true });
        }
        if (std::none_of(displays.begin(), displays.end(), [](const auto& d) { return d.isPrimary; })) {
            // With no monitor marked primary the first one takes the role, so the list has a
            // primary to put in front.
            displays.front().isPrimary = true;
        }
        // Qt lists the primary screen first; positions count in that order.
        std::stable_partition(displays.begin(), displays.end(), [](const auto& d) { return d.isPrimary; });
        // Scales come last because the rule is given the name and the final position. With
        // monitors A, B and a primary C the order becomes C, A, B, so A is passed position 1. A
        // fixed options.scale overrides the rule for each display.
        for (size_t i = 0; i < displays.size(); ++i) {
            displays[i].scale = options.scale
                ? *options.scale
                : DisplayScaleRule::scale(options.scaleSettings, dpi, displays[i].name, int(i));
        }
        return DisplayLayout(std::move(displays));
    }

    // Callbacks that allocate and release segments for X11GrabBuffers. They capture the connection
    // pointer and not this, so a release that comes late does not touch Private.
    X11GrabBuffers::Source segmentSource()
    {
        xcb_connection_t* c = connection;
        return { [c](size_t bytes) -> std::optional<X11GrabBuffers::Buffer> {
                    // IPC_PRIVATE makes a new segment each time, and mode 0600 keeps it from other
                    // ordinary users.
                    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
                    if (id < 0) {
                        return std::nullopt;
                    }
                    void* addr = shmat(id, nullptr, 0);
                    // shmat reports failure as -1, not null. The segment is then removed by hand,
                    // since without a mapping no detach will ever free it.
                    if (addr == reinterpret_cast<void*>(-1)) {
                        shmctl(id, IPC_RMID, nullptr);
                        return std::nullopt;
                    }
                    const xcb_shm_seg_t seg = xcb_generate_id(c);
                    // Waits for the server's answer, so its own mapping exists before the segment
                    // is marked for removal. The last 0 leaves that mapping writable, which the
                    // server needs to put the grab there.
                    Reply<xcb_generic_error_t> error(xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0)));
                    // Marked for removal at once: it goes away with the last detach, even on a crash.
                    shmctl(id, IPC_RMID, nullptr);
                    if (error) {
                        // The segment is already marked and the server has not attached it, so
                        // this detach frees it.
                        shmdt(addr);
                        return std::nullopt;
                    }
                    return X11GrabBuffers::Buffer { static_cast<uint8_t*>(addr), bytes, seg };
                },
            [c](const X11GrabBuffers::Buffer& buffer, bool closed) {
                // Not flushed: a server that hangs must not block the image's
                // owner; the detach goes out with the next request.
                if (!closed) {
                    // Skipped once closed is set, because c must not be used any more; the local
                    // mapping is released either way.
                    xcb_shm_detach(c, buffer.handle);
                }
                shmdt(buffer.data);
            } };
    }

    // Grabs a root rectangle through a shared segment. Returns nothing if no segment can be had or
    // the server refuses, which lets grabRoot choose a fallback, while a pixel layout that
    // X11Image cannot use in place throws. In both the refused and the thrown case the segment
    // goes back to the pool; on success it becomes the memory of the returned image. The rectangle
    // must be non-empty and inside the root, as grabRoot ensures.
    std::optional<QImage> shmGetImage(const QRect& rect)
    {
        // Room for 4 bytes a pixel: 1920 x 1080 needs 8294400. The sides are widened before
        // multiplying, so the product is not computed in int.
        const size_t bytes = size_t(rect.width()) * size_t(rect.height()) * 4;
        const std::optional<X11GrabBuffers::Buffer> segment = segments->take(bytes);
        if (!segment) {
            return std::nullopt;
        }
        xcb_generic_error_t* rawError = nullptr;
        // Asks for all planes in Z format, written from offset 0 of the segment. The call blocks
        // until the server has filled it, so the pixels may be read as soon as a reply is there.
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection,
            xcb_shm_get_image(connection, root, int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                uint16_t(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->handle, 0),
            &rawError));
        // Takes ownership so that the error is freed; the missing reply alone decides what happens
        // next.
        Reply<xcb_generic_error_t> error(rawError);
        if (!reply) {
            segments->giveBack(*segment);
            return std::nullopt;
        }
        QImage::Format format;
        try {
            // The size is capped at what was asked for, so the pixels are not taken to reach
            // beyond the requested bytes.
            format = X11Image::inPlace(xcb_get_setup(connection), segment->data, std::min<size_t>(reply->size, bytes),
                rect.size(), reply->depth);
        } catch (...) {
            segments->giveBack(*segment);
            throw;
        }
        QImage image = segments->image(*segment, rect.size(), format);
        if (image.isNull()) {
            throw ScreenCaptureError(
                QStringLiteral("Out of memory for a %1x%2 image").arg(rect.width()).arg(rect.height()));
        }
        return image;
    }
};

// Connects and finds out what the server can do. A failed connect does not throw: the object is
// still built, isConnected() returns false and requireConnection() throws when a grab or listing
// is tried. An empty display name becomes null, which makes XCB use the DISPLAY variable.
X11CaptureBackend::X11CaptureBackend(const Options& options)
    : d(std::make_unique<Private>())
{
    d->options = options;
    int screenNumber = 0;
    xcb_connection_t* connection
        = xcb_connect(options.displayName.isEmpty() ? nullptr : options.displayName.constData(), &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        // XCB hands back a connection object even when connecting fails, and it has to be
        // released.
        if (connection) {
            xcb_disconnect(connection);
        }
        return;
    }
    d->connection = connection;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    auto screens = xcb_setup_roots_iterator(setup);
    // Steps to the screen the display name chose: for ":0.1" screenNumber is 1, so one step is
    // taken.
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    d->root = screens.data->root;
    d->rootWidth = screens.data->width_in_pixels;
    d->rootHeight = screens.data->height_in_pixels;
    d->rootDepth = screens.data->root_depth;

    // Every request first, then the replies.
    std::vector<xcb_intern_atom_cookie_t> atomCookies;
    for (const char* name : atomNames) {
        // The 0 makes the server create names it does not know, so an atom ends up as
        // XCB_ATOM_NONE when its request failed, not because the name is new.
        atomCookies.push_back(xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name));
    }
    const bool shmPresent = xcb_get_extension_data(connection, &xcb_shm_id)->present;
    const bool randrPresent = xcb_get_extension_data(connection, &xcb_randr_id)->present;
    auto shmCookie = xcb_shm_query_version(connection);
    auto randrCookie = xcb_randr_query_version(connection, 1, 5);

    for (int i = 0; i < atomCount; ++i) {
        Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, atomCookies[size_t(i)], nullptr));
        d->atoms[i] = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    Reply<xcb_shm_query_version_reply_t> shm(xcb_shm_query_version_reply(connection, shmCookie, nullptr));
    Reply<xcb_randr_query_version_reply_t> randr(xcb_randr_query_version_reply(connection, randrCookie, nullptr));
    d->hasShm = shmPresent && shm && options.grabMethod != GrabMethod::getImage;
    if (d->hasShm) {
        // Must come after d->connection is set, because segmentSource copies the pointer at this
        // moment.
        d->segments = std::make_unique<X11GrabBuffers>(d->segmentSource());
        // Grabs are stored in Z format, so a segment can serve as a pixmap unchanged if the server
        // uses that format for shared pixmaps too.
        d->hasSharedPixmaps = shm->shared_pixmaps && shm->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
    }
    // The monitor list came with RandR 1.5: a server answering 1.4 is refused, while 1.5 and 2.0
    // pass.
    d->hasRandr = randrPresent && randr && (randr->major_version > 1 || randr->minor_version >= 5);
    d->clients = std::make_unique<X11ClientWindows>(connection, d->root);
}

// The order matters. The pool is closed first, since its release callback uses the connection
// until told otherwise. The client list was built on the connection as well, so it goes before the
// disconnect.
X11CaptureBackend::~X11CaptureBackend()
{
    if (d->connection) {
        if (d->segments) {
            d->segments->close();
        }
        d->clients.reset();
        xcb_disconnect(d->connection);
    }
}

// Tells how the connect in the constructor went; the state of the connection afterwards is not
// looked at.
bool X11CaptureBackend::isConnected() const
{
    return d->connection != nullptr;
}

// True if grabs try shared memory first. A single grab can still fall back to the plain request.
bool X11CaptureBackend::usesSharedMemory() const
{
    return d->hasShm;
}

// Clips to the root first, so the image can be smaller than asked: on a root 1920 wide, x 1900
// with width 100 gives 20 columns. A failed shared-memory grab falls through to the plain request,
// unless the options demand shared memory; then it throws. A rectangle with nothing left after
// clipping throws too.
QImage X11CaptureBackend::grabRoot(const QRect& rootRect)
{
    d->requireConnection();
    const QRect rect = rootRect.intersected(QRect(0, 0, d->rootWidth, d->rootHeight));
    if (rect.isEmpty()) {
        throw ScreenCaptureError(QStringLiteral("Rectangle outside the X screen"));
    }
    if (d->hasShm) {
        if (auto image = d->shmGetImage(rect)) {
            return *image;
        }
        if (d->options.grabMethod == GrabMethod::sharedMemory) {
            throw ScreenCaptureError(QStringLiteral("MIT-SHM GetImage failed"));
        }
    }
    return X11Image::get(d->connection, d->root, rect, d->rootDepth);
}

// Lists displays and windows with frames in points. Children of the root come first, front to
// back, and clients inside a frame are appended after them, so the list as a whole is not in
// stacking order. A framed window can thus appear twice, as the frame and as the client, under
// different IDs.
ShareableContent X11CaptureBackend::shareableContent(const ContentListingOptions& options)
{
    const DisplayLayout layout = d->layout();
    xcb_connection_t* c = d->connection;
    ShareableContent content;
    content.displays = layout.displays();

    // Sent before the client list is fetched and read after it, so the two waits overlap.
    auto treeCookie = xcb_query_tree(c, d->root);
    const X11ClientWindows::List clients = d->clients->list();
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));

    // Top-level windows front to back, then the clients that a frame holds.
    std::vector<xcb_window_t> windows;
    std::set<xcb_window_t> seen;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        // The server lists children bottom to top, so the walk starts at the end: 10, 11, 12
        // becomes 12, 11, 10.
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            windows.push_back(children[i]);
            seen.insert(children[i]);
        }
    }
    for (const auto& client : clients.frontToBack) {
        // insert reports false for a client that is itself a child of the root, which keeps it
        // from being listed twice.
        if (seen.insert(client.window).second) {
            windows.push_back(client.window);
        }
    }

    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t type;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) {
        // Geometry gives a position relative to the parent, which for a framed client is not the
        // root. Translating the window's own (0, 0) gives its place on the root.
        cookies.push_back(
            { xcb_get_window_attributes(c, w), xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, d->root, 0, 0),
                xcb_get_property(c, 0, w, d->atoms[wmWindowType], XCB_ATOM_ATOM, 0, 32) });
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        // The replies are all fetched before the first test, as an unread one would stay stored in
        // the connection.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, cookies[i].attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, cookies[i].geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, cookies[i].origin, nullptr));
        Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, cookies[i].type, nullptr));
        // A window destroyed since the tree was read has no replies and is dropped. Input-only
        // windows have no pixels to share.
        if (!attributes || !geometry || !origin || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        // Viewable means that the window and its ancestors are mapped, so a client in an unmapped
        // frame counts as off screen.
        const bool onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (options.onScreenWindowsOnly && !onScreen) {
            continue;
        }
        const auto types = x11PropertyValues32(type.get());
        // The first type is the one the window prefers, and later ones are not considered.
        if (options.excludeDesktopWindows && !types.empty() && types.front() == d->atoms[typeDesktop]) {
            continue;
        }
        const QRect rootFrame(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        content.windows.push_back({ windows[i], layout.pointsFromRoot(rootFrame), onScreen });
    }
    return content;
}

// Grabs a display, or a part of it, and scales it to the output size. An empty sourceRect means
// the whole display. Clipping is to this display's frame, so an area beyond it is black even where
// a neighbouring monitor shows something. An unknown display or an empty output size throws.
QImage X11CaptureBackend::captureDisplay(const DisplayCaptureRequest& request)
{
    const DisplayLayout layout = d->layout();
    const DisplayLayout::NativeDisplay* display = layout.native(request.displayID);
    if (!display) {
        throw ScreenCaptureError(QStringLiteral("Display %1 not found").arg(request.displayID));
    }
    if (request.outputPixelSize.isEmpty()) {
        throw ScreenCaptureError(QStringLiteral("Empty output size"));
    }
    const QRect frame = display->rootFrame;
    // toAlignedRect grows to whole pixels, so a partly covered edge is kept: x 10.5 with width 20
    // becomes x 10 with width 21.
    const QRect source = request.sourceRect.isEmpty()
        ? frame
        : layout.rootFromDisplayPoints(*display, request.sourceRect).toAlignedRect();
    const QRect grabbed = source.intersected(frame);
    QImage result;
    if (grabbed == source) {
        result = grabRoot(source);
    } else {
        // Parts of the rectangle beyond the display stay black.
        result = QImage(source.size(), QImage::Format_RGB32);
        result.fill(Qt::black);
        if (!grabbed.isEmpty()) {
            const QImage part = grabRoot(grabbed);
            const QPoint at = grabbed.topLeft() - source.topLeft();
            // For a source that starts 10 pixels left of the display, at.x() is 10 and each row is
            // copied to byte 40 onward. The copy counts on 4 bytes a pixel in both images.
            for (int y = 0; y < part.height(); ++y) {
                std::memcpy(result.scanLine(y + at.y()) + at.x() * 4, part.constScanLine(y), size_t(part.width()) * 4);
            }
        }
    }
    if (result.size() != request.outputPixelSize) {
        // Each axis is stretched on its own, so the result has exactly the requested size, even if
        // that distorts it.
        result = result.scaled(request.outputPixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return result;
}

// Returns a window's pixels with the scale of the display its frame belongs to, or 1.0 if the
// layout finds none. The grab is given the display name rather than this connection, and a
// negative repaint deadline counts as 0.
WindowCaptureResult X11CaptureBackend::captureWindow(quint32 windowID)
{
    d->requireConnection();
    const auto grab = X11WindowPixmapGrab::grab(
        d->options.displayName, windowID, std::chrono::milliseconds(std::max(0, d->options.repaintDeadlineMs)));
    QImage pixels = grab.image;
    // Callers get one pixel format whatever the grab yields, and an image that already has it is
    // not converted.
    if (pixels.format() != QImage::Format_ARGB32_Premultiplied) {
        pixels = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const DisplayLayout layout = d->layout();
    const DisplayLayout::NativeDisplay* display = layout.displayFor(grab.rootFrame);
    return WindowCaptureResult { pixels, display ? display->scale : 1.0 };
}

// Lists viewable client windows front to back with level, owner, title, opacity and bounds in
// points. A client list that cannot be interpreted gives the status invalidPayload and no entries,
// which a caller can tell from an empty desktop. Windows marked hidden or without a level are left
// out.
WindowListResult X11CaptureBackend::onScreenWindowList()
{
    const DisplayLayout layout = d->layout();
    xcb_connection_t* c = d->connection;
    WindowListResult result;
    const X11ClientWindows::List clients = d->clients->list();
    if (clients.status == X11ClientWindows::List::Status::invalidPayload) {
        result.status = WindowListResult::Status::invalidPayload;
        return result;
    }
    result.status = WindowListResult::Status::ok;

    std::vector<xcb_window_t> candidates;
    for (const auto& client : clients.frontToBack) {
        candidates.push_back(client.window);
    }
    // The requests in flight for one window. frame is set when another top-level window holds the
    // client.
    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        std::optional<xcb_get_geometry_cookie_t> frame;
        xcb_get_property_cookie_t wmClass, type, state, extents, opacity, netName, name;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(candidates.size());
    // Runs in the order of candidates, so one index fits candidates, cookies, pids and
    // clients.frontToBack in the loop that reads the replies.
    for (const auto& client : clients.frontToBack) {
        const xcb_window_t w = client.window;
        std::optional<xcb_get_geometry_cookie_t> frame;
        // A client that is its own top-level window has no separate frame to measure; its bounds
        // come from its geometry and frame extents.
        if (client.topLevel && client.topLevel != w) {
            frame = xcb_get_geometry(c, client.topLevel);
        }
        // Property lengths count 32-bit units: 1024 allows 4096 bytes of title, and a longer one
        // is cut there.
        cookies.push_back(
            { xcb_get_window_attributes(c, w), xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, d->root, 0, 0),
                frame, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                xcb_get_property(c, 0, w, d->atoms[wmWindowType], XCB_ATOM_ATOM, 0, 32),
                xcb_get_property(c, 0, w, d->atoms[wmState], XCB_ATOM_ATOM, 0, 32),
                xcb_get_property(c, 0, w, d->atoms[frameExtents], XCB_ATOM_CARDINAL, 0, 4),
                xcb_get_property(c, 0, w, d->atoms[windowOpacity], XCB_ATOM_CARDINAL, 0, 1),
                xcb_get_property(c, 0, w, d->atoms[wmName], d->atoms[utf8String], 0, 1024),
                xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024) });
    }
    const std::vector<qint64> pids = d->clients->processIdentifiers(candidates);
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Cookies& k = cookies[i];
        // Read in full even for windows that are skipped next, so no reply is left behind in the
        // connection.
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, k.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, k.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, k.origin, nullptr));
        Reply<xcb_get_geometry_reply_t> frame(k.frame ? xcb_get_geometry_reply(c, *k.frame, nullptr) : nullptr);
        Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(c, k.wmClass, nullptr));
        Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, k.type, nullptr));
        Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, k.state, nullptr));
        Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(c, k.extents, nullptr));
        Reply<xcb_get_property_reply_t> opacity(xcb_get_property_reply(c, k.opacity, nullptr));
        Reply<xcb_get_property_reply_t> netName(xcb_get_property_reply(c, k.netName, nullptr));
        Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(c, k.name, nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        const auto types = x11PropertyValues32(type.get());
        const auto states = x11PropertyValues32(state.get());
        const auto has = [&](const std::vector<uint32_t>& list, Atom atom) {
            return std::find(list.begin(), list.end(), d->atoms[atom]) != list.end();
        };
        // A window manager can keep a minimized window mapped and mark it hidden instead, so the
        // map state alone is not enough.
        if (has(states, stateHidden)) {
            continue;
        }
        // The first listed type decides; a window that states none leaves hints.type at its
        // default.
        const xcb_atom_t kind = types.empty() ? xcb_atom_t(XCB_ATOM_NONE) : types.front();
        const auto is = [&](std::initializer_list<Atom> list) {
            return std::any_of(list.begin(), list.end(), [&](Atom atom) { return kind == d->atoms[atom]; });
        };
        EwmhWindow hints;
        if (is({ typeDesktop })) {
            hints.type = EwmhWindow::Type::desktop;
        } else if (is({ typeDock })) {
            hints.type = EwmhWindow::Type::dock;
        } else if (is({ typeNotification })) {
            hints.type = EwmhWindow::Type::notification;
        } else if (is({ typeDropdownMenu, typePopupMenu, typeMenu, typeCombo })) {
            hints.type = EwmhWindow::Type::menu;
        } else if (is({ typeTooltip })) {
            hints.type = EwmhWindow::Type::tooltip;
        } else if (is({ typeDnd })) {
            hints.type = EwmhWindow::Type::dragAndDrop;
        }
        hints.overrideRedirect = clients.frontToBack[i].overrideRedirect;
        hints.modal = has(states, stateModal);
        hints.above = has(states, stateAbove);
        const std::optional<int> level = EwmhWindowLevel::level(hints);
        if (!level) {
            continue; // desktop elements are left out
        }
        WindowListEntry entry;
        entry.windowNumber = candidates[i];
        entry.layer = *level;
        // Windows that do not say are still listed, as owned by process 0.
        entry.ownerPID = pids[i];
        if (wmClass && wmClass->format == 8) {
            // Instance and class, NUL-separated: the class names the application.
            const QList<QByteArray> parts = QByteArray(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                xcb_get_property_value_length(wmClass.get()))
                                                .split('\0');
            // For xterm NUL XTerm NUL the parts are xterm, XTerm and an empty one, and XTerm is
            // taken. If the class is missing or empty, the instance name serves.
            entry.ownerName = QString::fromUtf8(parts.size() > 1 && !parts[1].isEmpty() ? parts[1] : parts.value(0));
        }
        // The EWMH title is UTF-8 and wins. WM_NAME, read as Latin-1, is used when the other is
        // missing or empty.
        if (netName && netName->format == 8 && xcb_get_property_value_length(netName.get()) > 0) {
            entry.title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(netName.get())),
                xcb_get_property_value_length(netName.get()));
        } else if (name && name->format == 8) {
            entry.title = QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(name.get())),
                xcb_get_property_value_length(name.get()));
        }
        const auto opacities = x11PropertyValues32(opacity.get());
        if (!opacities.empty()) {
            // The full 32-bit range means opaque: 0x7fffffff gives about 0.5. Without the property
            // the entry keeps its default alpha.
            entry.alpha = double(opacities.front()) / double(0xffffffffu);
        }
        if (frame) {
            // The frame that holds the client, border included.
            const int b = frame->border_width;
            // X places a window by the outer corner of its border, so x and y stand and just the
            // size grows: 800 wide with a border of 2 gives 804.
            entry.bounds
                = layout.pointsFromRoot(QRect(frame->x, frame->y, frame->width + 2 * b, frame->height + 2 * b));
        } else if (geometry && origin) {
            // The extents come as left, right, top, bottom. With 5, 5, 30, 5 and an 800x600 client
            // at (100, 130) the frame is 810x635 at (95, 100). Anything but four values counts as
            // no frame.
            const auto e = x11PropertyValues32(extents.get());
            const int left = e.size() == 4 ? int(e[0]) : 0;
            const int right = e.size() == 4 ? int(e[1]) : 0;
            const int top = e.size() == 4 ? int(e[2]) : 0;
            const int bottom = e.size() == 4 ? int(e[3]) : 0;
            const QRect rootFrame(origin->dst_x - left, origin->dst_y - top, geometry->width + left + right,
                geometry->height + top + bottom);
            entry.bounds = layout.pointsFromRoot(rootFrame);
        }
        result.entries.push_back(entry);
    }
    return result;
}

// Finds the process behind the active window and whether it is a regular application. Returns
// nothing if no window is active or its process is unknown, that is, if the identifier is 0 or
// less.
std::optional<FocusOwner> X11CaptureBackend::focusOwner()
{
    d->requireConnection();
    xcb_connection_t* c = d->connection;
    auto activeCookie = xcb_get_property(c, 0, d->root, d->atoms[activeWindow], XCB_ATOM_WINDOW, 0, 1);
    auto focusCookie = xcb_get_input_focus(c);
    Reply<xcb_get_property_reply_t> active(xcb_get_property_reply(c, activeCookie, nullptr));
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, focusCookie, nullptr));
    const auto windows = x11PropertyValues32(active.get());
    std::optional<xcb_window_t> window;
    // A type of NONE means the root lacks the property altogether. A property that is there but
    // names no window means nothing is active, and then the input focus is not consulted.
    if (!windows.empty() && windows.front() != XCB_NONE) {
        window = windows.front();
    } else if (active && active->type == XCB_ATOM_NONE && focus) {
        // No EWMH window manager: the client that holds the input focus.
        window = d->clients->clientOf(focus->focus);
    }
    if (!window) {
        return std::nullopt;
    }
    Reply<xcb_get_property_reply_t> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, *window, d->atoms[wmState], XCB_ATOM_ATOM, 0, 32), nullptr));
    const qint64 pid = d->clients->processIdentifiers({ *window }).front();
    if (pid <= 0) {
        return std::nullopt;
    }
    const auto states = x11PropertyValues32(state.get());
    // An application whose window stays out of the task bar is an accessory.
    const bool accessory = std::find(states.begin(), states.end(), d->atoms[stateSkipTaskbar]) != states.end();
    return FocusOwner { pid, !accessory };
}

// Returns nothing when the pointer is on another X screen, since the coordinates then refer to
// that screen's root and not to this one.
std::optional<QPointF> X11CaptureBackend::pointerLocation()
{
    const DisplayLayout layout = d->layout();
    xcb_connection_t* c = d->connection;
    Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, d->root), nullptr));
    if (!pointer || !pointer->same_screen) {
        return std::nullopt;
    }
    return layout.pointsFromRoot(QPoint(pointer->root_x, pointer->root_y));
}

// Makes the segment that holds the grab the window's background, so the server draws it without
// being sent the pixels again. It works for images whose memory is still one of the pool's
// segments. False means the background was not set.
bool X11CaptureBackend::showGrabAsWindowBackground(quint32 windowID, const QImage& grab)
{
    // The pixmap request has no field for a row length, so rows must be packed: 100 pixels take
    // exactly 400 bytes. hasSharedPixmaps also implies that the segments pool exists.
    if (!d->connection || !d->hasSharedPixmaps || grab.isNull() || grab.depth() != 32
        || grab.bytesPerLine() != qsizetype(grab.width()) * 4) {
        return false;
    }
    // The segment is found by the address of the pixels. constBits matters here: bits() could
    // detach a shared QImage into a copy outside the segment.
    const std::optional<X11GrabBuffers::Buffer> buffer = d->segments->bufferOf(grab.constBits());
    if (!buffer) {
        return false;
    }
    xcb_connection_t* c = d->connection;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // This request and the background change are both sent before either is checked, so the two
    // checks need not wait one after the other.
    const auto created = xcb_shm_create_pixmap_checked(
        c, pixmap, d->root, uint16_t(grab.width()), uint16_t(grab.height()), uint8_t(d->rootDepth), buffer->handle, 0);
    const uint32_t background = pixmap;
    const auto changed = xcb_change_window_attributes_checked(c, windowID, XCB_CW_BACK_PIXMAP, &background);
    // Checked, so the change is in effect before the window maps through
    // another connection. A window of another depth (with alpha) refuses it.
    Reply<xcb_generic_error_t> createError(xcb_request_check(c, created));
    Reply<xcb_generic_error_t> changeError(xcb_request_check(c, changed));
    if (!createError) {
        // The window keeps the pixmap while it is its background.
        xcb_free_pixmap(c, pixmap);
        // Nothing afterwards waits for the server, so the release of the pixmap ID is pushed out
        // now.
        xcb_flush(c);
    }
    return !createError && !changeError;
}

// Takes the grab off the window again, which drops the window's hold on the shared pixmap. Does
// nothing without a connection.
void X11CaptureBackend::clearWindowBackground(quint32 windowID)
{
    if (!d->connection) {
        return;
    }
    xcb_connection_t* c = d->connection;
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    // The window may be gone already: its error is dropped.
    xcb_discard_reply(c, xcb_change_window_attributes_checked(c, windowID, XCB_CW_BACK_PIXMAP, &none).sequence);
    xcb_flush(c);
}

qint64 X11CaptureBackend::currentProcessIdentifier() const
{
    return getpid();
}
