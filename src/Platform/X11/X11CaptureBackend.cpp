#include "Platform/X11/X11CaptureBackend.h"

#include "Platform/ScreenCaptureError.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

const char* const atomNames[] = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_PID",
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
};
enum Atom {
    clientListStacking,
    wmPid,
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
    atomCount
};

struct Layout {
    std::vector<CaptureDisplay> displays;
    // Root pixel frame of each display, by id.
    std::map<quint32, QRect> pixelFrames;
    QPoint primaryOrigin;
};

std::vector<quint32> propertyValues32(const xcb_get_property_reply_t* reply)
{
    std::vector<quint32> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        values.assign(data, data + count);
    }
    return values;
}

} // namespace

struct X11CaptureBackend::Private {
    Options options;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    int rootWidth = 0;
    int rootHeight = 0;
    int rootDepth = 0;
    bool zPixmap32 = false;
    bool hasShm = false;
    bool hasComposite = false;
    bool hasRandr = false;
    xcb_atom_t atoms[atomCount] = {};

    std::mutex shmMutex;
    xcb_shm_seg_t shmSeg = 0;
    int shmId = -1;
    void* shmAddr = nullptr;
    size_t shmSize = 0;

    void requireConnection() const
    {
        if (!connection) {
            throw ScreenCaptureError(QStringLiteral("No X server connection"));
        }
    }

    QRectF toPoints(const QRect& rootRect, const QPoint& primaryOrigin) const
    {
        const double s = options.scale > 0 ? options.scale : 1.0;
        return QRectF((rootRect.x() - primaryOrigin.x()) / s, (rootRect.y() - primaryOrigin.y()) / s,
            rootRect.width() / s, rootRect.height() / s);
    }

    Layout layout()
    {
        requireConnection();
        Layout result;
        std::vector<std::pair<quint32, QRect>> monitors;
        std::vector<bool> primaries;
        std::vector<xcb_get_atom_name_cookie_t> nameCookies;
        if (hasRandr) {
            Reply<xcb_randr_get_monitors_reply_t> reply(
                xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
            if (reply) {
                for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                     xcb_randr_monitor_info_next(&it)) {
                    const xcb_randr_monitor_info_t* info = it.data;
                    const quint32 id = info->nOutput > 0 ? xcb_randr_monitor_info_outputs(it.data)[0] : info->name;
                    monitors.emplace_back(id, QRect(info->x, info->y, info->width, info->height));
                    primaries.push_back(info->primary != 0);
                    nameCookies.push_back(xcb_get_atom_name(connection, info->name));
                }
            }
        }
        std::vector<QString> names;
        for (auto cookie : nameCookies) {
            Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(connection, cookie, nullptr));
            names.push_back(name
                    ? QString::fromUtf8(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()))
                    : QString());
        }
        if (monitors.empty()) {
            monitors.emplace_back(root, QRect(0, 0, rootWidth, rootHeight));
            primaries.push_back(true);
            names.push_back(QStringLiteral("screen"));
        }
        size_t primary = 0;
        for (size_t i = 0; i < primaries.size(); ++i) {
            if (primaries[i]) {
                primary = i;
                break;
            }
        }
        result.primaryOrigin = monitors[primary].second.topLeft();
        // The primary display first, as Qt lists the screens.
        std::vector<size_t> order { primary };
        for (size_t i = 0; i < monitors.size(); ++i) {
            if (i != primary) {
                order.push_back(i);
            }
        }
        for (size_t i : order) {
            const auto& [id, frame] = monitors[i];
            result.displays.push_back({ id, toPoints(frame, result.primaryOrigin), names[i], i == primary });
            result.pixelFrames[id] = frame;
        }
        return result;
    }

    QImage imageFromZPixmap(const uint8_t* data, int length, int width, int height, int depth) const
    {
        if (!zPixmap32 || (depth != 24 && depth != 32)) {
            throw ScreenCaptureError(QStringLiteral("Unsupported X pixel format (depth %1)").arg(depth));
        }
        const qsizetype stride = qsizetype(width) * 4;
        if (length < stride * height) {
            throw ScreenCaptureError(QStringLiteral("Short image from the X server"));
        }
        QImage image(width, height, depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (image.isNull()) {
            throw ScreenCaptureError(QStringLiteral("Out of memory for a %1x%2 image").arg(width).arg(height));
        }
        for (int y = 0; y < height; ++y) {
            std::memcpy(image.scanLine(y), data + stride * y, size_t(stride));
        }
        return image;
    }

    QImage getImage(xcb_drawable_t drawable, const QRect& rect, int depth)
    {
        xcb_generic_error_t* rawError = nullptr;
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(rect.x()), int16_t(rect.y()),
                uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
            &rawError));
        Reply<xcb_generic_error_t> error(rawError);
        if (!reply) {
            throw ScreenCaptureError(
                QStringLiteral("GetImage failed (X error %1)").arg(error ? int(error->error_code) : -1));
        }
        return imageFromZPixmap(xcb_get_image_data(reply.get()), xcb_get_image_data_length(reply.get()), rect.width(),
            rect.height(), depth ? depth : reply->depth);
    }

    void releaseSegment()
    {
        if (shmSeg) {
            xcb_shm_detach(connection, shmSeg);
            xcb_flush(connection);
            shmSeg = 0;
        }
        if (shmAddr) {
            shmdt(shmAddr);
            shmAddr = nullptr;
        }
        shmSize = 0;
    }

    // Keeps one segment, grown on demand. Caller holds shmMutex.
    bool ensureSegment(size_t bytes)
    {
        if (shmAddr && shmSize >= bytes) {
            return true;
        }
        releaseSegment();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) {
            return false;
        }
        void* addr = shmat(id, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        const xcb_shm_seg_t seg = xcb_generate_id(connection);
        Reply<xcb_generic_error_t> error(xcb_request_check(connection, xcb_shm_attach_checked(connection, seg, id, 0)));
        // Marked for removal at once: it goes away with the last detach, even on a crash.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            shmdt(addr);
            return false;
        }
        shmId = id;
        shmAddr = addr;
        shmSeg = seg;
        shmSize = bytes;
        return true;
    }

    std::optional<QImage> shmGetImage(const QRect& rect)
    {
        std::lock_guard lock(shmMutex);
        const size_t bytes = size_t(rect.width()) * size_t(rect.height()) * 4;
        if (!ensureSegment(bytes)) {
            return std::nullopt;
        }
        xcb_generic_error_t* rawError = nullptr;
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection,
            xcb_shm_get_image(connection, root, int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                uint16_t(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shmSeg, 0),
            &rawError));
        Reply<xcb_generic_error_t> error(rawError);
        if (!reply) {
            return std::nullopt;
        }
        return imageFromZPixmap(static_cast<const uint8_t*>(shmAddr), int(std::min<size_t>(reply->size, bytes)),
            rect.width(), rect.height(), reply->depth);
    }

    // The top-level ancestor of a window (the child of the root that holds it).
    xcb_window_t topLevel(xcb_window_t window)
    {
        xcb_window_t current = window;
        for (int depth = 0; depth < 64; ++depth) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr));
            if (!tree || tree->parent == root || tree->parent == XCB_NONE) {
                return current;
            }
            current = tree->parent;
        }
        return current;
    }

    std::optional<WindowCaptureResult> namedPixmapImage(xcb_window_t window)
    {
        auto geometryCookie = xcb_get_geometry(connection, window);
        auto attributesCookie = xcb_get_window_attributes(connection, window);
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
        if (!geometry || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            return std::nullopt;
        }
        const xcb_pixmap_t pixmap = xcb_generate_id(connection);
        Reply<xcb_generic_error_t> error(
            xcb_request_check(connection, xcb_composite_name_window_pixmap_checked(connection, window, pixmap)));
        if (error) {
            // Not redirected: the server keeps no pixels of its own for it.
            return std::nullopt;
        }
        const int border = geometry->border_width;
        const QRect rect(0, 0, geometry->width + 2 * border, geometry->height + 2 * border);
        std::optional<QImage> image;
        try {
            image = getImage(pixmap, rect, geometry->depth);
        } catch (const ScreenCaptureError&) {
        }
        xcb_free_pixmap(connection, pixmap);
        xcb_flush(connection);
        if (!image) {
            return std::nullopt;
        }
        QImage pixels = border > 0 ? image->copy(border, border, geometry->width, geometry->height) : *image;
        if (pixels.format() != QImage::Format_ARGB32_Premultiplied) {
            pixels = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        return WindowCaptureResult { pixels, options.scale > 0 ? options.scale : 1.0 };
    }
};

X11CaptureBackend::X11CaptureBackend(const Options& options)
    : d(std::make_unique<Private>())
{
    d->options = options;
    int screenNumber = 0;
    xcb_connection_t* connection
        = xcb_connect(options.displayName.isEmpty() ? nullptr : options.displayName.constData(), &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) {
            xcb_disconnect(connection);
        }
        return;
    }
    d->connection = connection;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    d->root = screens.data->root;
    d->rootWidth = screens.data->width_in_pixels;
    d->rootHeight = screens.data->height_in_pixels;
    d->rootDepth = screens.data->root_depth;
    bool bpp32 = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == d->rootDepth && formats.data->bits_per_pixel == 32) {
            bpp32 = true;
        }
    }
    d->zPixmap32 = bpp32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;

    // Every request first, then the replies.
    std::vector<xcb_intern_atom_cookie_t> atomCookies;
    for (const char* name : atomNames) {
        atomCookies.push_back(xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name));
    }
    const bool shmPresent = xcb_get_extension_data(connection, &xcb_shm_id)->present;
    const bool compositePresent = xcb_get_extension_data(connection, &xcb_composite_id)->present;
    const bool randrPresent = xcb_get_extension_data(connection, &xcb_randr_id)->present;
    auto shmCookie = xcb_shm_query_version(connection);
    auto compositeCookie = xcb_composite_query_version(connection, 0, 4);
    auto randrCookie = xcb_randr_query_version(connection, 1, 5);

    for (int i = 0; i < atomCount; ++i) {
        Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, atomCookies[size_t(i)], nullptr));
        d->atoms[i] = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    Reply<xcb_shm_query_version_reply_t> shm(xcb_shm_query_version_reply(connection, shmCookie, nullptr));
    Reply<xcb_composite_query_version_reply_t> composite(
        xcb_composite_query_version_reply(connection, compositeCookie, nullptr));
    Reply<xcb_randr_query_version_reply_t> randr(xcb_randr_query_version_reply(connection, randrCookie, nullptr));
    d->hasShm = shmPresent && shm && options.grabMethod != GrabMethod::getImage;
    d->hasComposite = compositePresent && composite && (composite->major_version > 0 || composite->minor_version >= 2);
    d->hasRandr = randrPresent && randr && (randr->major_version > 1 || randr->minor_version >= 5);
}

X11CaptureBackend::~X11CaptureBackend()
{
    if (d->connection) {
        {
            std::lock_guard lock(d->shmMutex);
            d->releaseSegment();
        }
        xcb_disconnect(d->connection);
    }
}

bool X11CaptureBackend::isConnected() const
{
    return d->connection != nullptr;
}

bool X11CaptureBackend::usesSharedMemory() const
{
    return d->hasShm;
}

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
    return d->getImage(d->root, rect, d->rootDepth);
}

ShareableContent X11CaptureBackend::shareableContent(const ContentListingOptions& options)
{
    const Layout layout = d->layout();
    xcb_connection_t* c = d->connection;
    ShareableContent content;
    content.displays = layout.displays;

    auto treeCookie = xcb_query_tree(c, d->root);
    auto clientsCookie = xcb_get_property(c, 0, d->root, d->atoms[clientListStacking], XCB_ATOM_WINDOW, 0, 65536);
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    Reply<xcb_get_property_reply_t> clients(xcb_get_property_reply(c, clientsCookie, nullptr));

    // Top-level windows front to back, then managed clients that a frame holds.
    std::vector<xcb_window_t> windows;
    std::set<xcb_window_t> seen;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            windows.push_back(children[i]);
            seen.insert(children[i]);
        }
    }
    const auto clientIDs = propertyValues32(clients.get());
    for (auto it = clientIDs.rbegin(); it != clientIDs.rend(); ++it) {
        if (seen.insert(*it).second) {
            windows.push_back(*it);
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
        cookies.push_back(
            { xcb_get_window_attributes(c, w), xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, d->root, 0, 0),
                xcb_get_property(c, 0, w, d->atoms[wmWindowType], XCB_ATOM_ATOM, 0, 32) });
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, cookies[i].attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, cookies[i].geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, cookies[i].origin, nullptr));
        Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, cookies[i].type, nullptr));
        if (!attributes || !geometry || !origin || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        const bool onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (options.onScreenWindowsOnly && !onScreen) {
            continue;
        }
        const auto types = propertyValues32(type.get());
        if (options.excludeDesktopWindows && !types.empty() && types.front() == d->atoms[typeDesktop]) {
            continue;
        }
        const QRect rootFrame(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        content.windows.push_back({ windows[i], d->toPoints(rootFrame, layout.primaryOrigin), onScreen });
    }
    return content;
}

QImage X11CaptureBackend::captureDisplay(const DisplayCaptureRequest& request)
{
    const Layout layout = d->layout();
    auto it = layout.pixelFrames.find(request.displayID);
    if (it == layout.pixelFrames.end()) {
        throw ScreenCaptureError(QStringLiteral("Display %1 not found").arg(request.displayID));
    }
    if (request.outputPixelSize.isEmpty()) {
        throw ScreenCaptureError(QStringLiteral("Empty output size"));
    }
    const QRect display = it->second;
    const double s = d->options.scale > 0 ? d->options.scale : 1.0;
    QRect source = display;
    if (!request.sourceRect.isEmpty()) {
        const QRectF r = request.sourceRect;
        source
            = QRectF(display.x() + r.x() * s, display.y() + r.y() * s, r.width() * s, r.height() * s).toAlignedRect();
    }
    const QRect grabbed = source.intersected(display);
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
            for (int y = 0; y < part.height(); ++y) {
                std::memcpy(result.scanLine(y + at.y()) + at.x() * 4, part.constScanLine(y), size_t(part.width()) * 4);
            }
        }
    }
    if (result.size() != request.outputPixelSize) {
        result = result.scaled(request.outputPixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return result;
}

WindowCaptureResult X11CaptureBackend::captureWindow(quint32 windowID)
{
    d->requireConnection();
    if (!d->hasComposite) {
        throw ScreenCaptureError(QStringLiteral("The X server has no Composite extension"));
    }
    // A compositing manager redirects the frame that holds a client; without
    // one only windows redirected by someone keep their own pixels.
    const xcb_window_t frame = d->topLevel(windowID);
    if (frame != windowID) {
        if (auto image = d->namedPixmapImage(frame)) {
            return *image;
        }
    }
    if (auto image = d->namedPixmapImage(windowID)) {
        return *image;
    }
    throw ScreenCaptureError(QStringLiteral("Window %1 is not redirected by Composite").arg(windowID));
}

WindowListResult X11CaptureBackend::onScreenWindowList()
{
    const Layout layout = d->layout();
    xcb_connection_t* c = d->connection;
    WindowListResult result;

    auto clientsCookie = xcb_get_property(c, 0, d->root, d->atoms[clientListStacking], XCB_ATOM_ANY, 0, 65536);
    auto treeCookie = xcb_query_tree(c, d->root);
    Reply<xcb_get_property_reply_t> clients(xcb_get_property_reply(c, clientsCookie, nullptr));
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    if (!clients || clients->type == XCB_ATOM_NONE) {
        result.status = WindowListResult::Status::unavailable;
        return result;
    }
    if (clients->type != XCB_ATOM_WINDOW || clients->format != 32) {
        result.status = WindowListResult::Status::invalidPayload;
        return result;
    }
    result.status = WindowListResult::Status::ok;
    const auto clientIDs = propertyValues32(clients.get());
    const std::set<xcb_window_t> managed(clientIDs.begin(), clientIDs.end());

    // Override-redirect windows (menus, tooltips) stand above managed ones.
    std::vector<xcb_window_t> candidates;
    std::vector<xcb_get_window_attributes_cookie_t> rootChildCookies;
    std::vector<xcb_window_t> rootChildren;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            if (!managed.count(children[i])) {
                rootChildren.push_back(children[i]);
                rootChildCookies.push_back(xcb_get_window_attributes(c, children[i]));
            }
        }
    }
    std::set<xcb_window_t> overrideRedirect;
    for (size_t i = 0; i < rootChildren.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, rootChildCookies[i], nullptr));
        if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            candidates.push_back(rootChildren[i]);
            overrideRedirect.insert(rootChildren[i]);
        }
    }
    for (auto it = clientIDs.rbegin(); it != clientIDs.rend(); ++it) {
        candidates.push_back(*it);
    }

    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t pid, wmClass, type, state, extents, opacity, netName, name;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(candidates.size());
    for (xcb_window_t w : candidates) {
        cookies.push_back(
            { xcb_get_window_attributes(c, w), xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, d->root, 0, 0),
                xcb_get_property(c, 0, w, d->atoms[wmPid], XCB_ATOM_CARDINAL, 0, 1),
                xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                xcb_get_property(c, 0, w, d->atoms[wmWindowType], XCB_ATOM_ATOM, 0, 32),
                xcb_get_property(c, 0, w, d->atoms[wmState], XCB_ATOM_ATOM, 0, 32),
                xcb_get_property(c, 0, w, d->atoms[frameExtents], XCB_ATOM_CARDINAL, 0, 4),
                xcb_get_property(c, 0, w, d->atoms[windowOpacity], XCB_ATOM_CARDINAL, 0, 1),
                xcb_get_property(c, 0, w, d->atoms[wmName], d->atoms[utf8String], 0, 1024),
                xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024) });
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Cookies& k = cookies[i];
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, k.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, k.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, k.origin, nullptr));
        Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, k.pid, nullptr));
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
        const auto types = propertyValues32(type.get());
        const auto states = propertyValues32(state.get());
        const auto has = [&](const std::vector<quint32>& list, Atom atom) {
            return std::find(list.begin(), list.end(), d->atoms[atom]) != list.end();
        };
        if (has(states, stateHidden)) {
            continue;
        }
        const xcb_atom_t kind = types.empty() ? xcb_atom_t(XCB_ATOM_NONE) : types.front();
        if (kind == d->atoms[typeDesktop]) {
            continue; // desktop elements are left out
        }
        WindowListEntry entry;
        entry.windowNumber = candidates[i];
        qint64 layer = WindowLevel::normal;
        if (overrideRedirect.count(candidates[i]) || kind == d->atoms[typeDropdownMenu]
            || kind == d->atoms[typePopupMenu] || kind == d->atoms[typeMenu] || kind == d->atoms[typeTooltip]
            || kind == d->atoms[typeCombo] || kind == d->atoms[typeDnd]) {
            layer = WindowLevel::popUpMenu;
        } else if (kind == d->atoms[typeNotification]) {
            layer = WindowLevel::status;
        } else if (kind == d->atoms[typeDock]) {
            layer = WindowLevel::dock;
        } else if (has(states, stateModal)) {
            layer = WindowLevel::modalPanel;
        } else if (has(states, stateAbove)) {
            layer = WindowLevel::floating;
        }
        entry.layer = layer;
        const auto pids = propertyValues32(pid.get());
        if (!pids.empty()) {
            entry.ownerPID = pids.front();
        }
        if (wmClass && wmClass->format == 8) {
            // Instance and class, NUL-separated: the class names the application.
            const QList<QByteArray> parts = QByteArray(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                xcb_get_property_value_length(wmClass.get()))
                                                .split('\0');
            entry.ownerName = QString::fromUtf8(parts.size() > 1 && !parts[1].isEmpty() ? parts[1] : parts.value(0));
        }
        if (netName && netName->format == 8 && xcb_get_property_value_length(netName.get()) > 0) {
            entry.title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(netName.get())),
                xcb_get_property_value_length(netName.get()));
        } else if (name && name->format == 8) {
            entry.title = QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(name.get())),
                xcb_get_property_value_length(name.get()));
        }
        const auto opacities = propertyValues32(opacity.get());
        if (!opacities.empty()) {
            entry.alpha = double(opacities.front()) / double(0xffffffffu);
        }
        if (geometry && origin) {
            const auto e = propertyValues32(extents.get());
            const int left = e.size() == 4 ? int(e[0]) : 0;
            const int right = e.size() == 4 ? int(e[1]) : 0;
            const int top = e.size() == 4 ? int(e[2]) : 0;
            const int bottom = e.size() == 4 ? int(e[3]) : 0;
            const QRect rootFrame(origin->dst_x - left, origin->dst_y - top, geometry->width + left + right,
                geometry->height + top + bottom);
            entry.bounds = d->toPoints(rootFrame, layout.primaryOrigin);
        }
        result.entries.push_back(entry);
    }
    return result;
}

std::optional<FocusOwner> X11CaptureBackend::focusOwner()
{
    d->requireConnection();
    xcb_connection_t* c = d->connection;
    Reply<xcb_get_property_reply_t> active(xcb_get_property_reply(
        c, xcb_get_property(c, 0, d->root, d->atoms[activeWindow], XCB_ATOM_WINDOW, 0, 1), nullptr));
    const auto windows = propertyValues32(active.get());
    if (windows.empty() || windows.front() == XCB_NONE) {
        return std::nullopt;
    }
    const xcb_window_t w = windows.front();
    auto pidCookie = xcb_get_property(c, 0, w, d->atoms[wmPid], XCB_ATOM_CARDINAL, 0, 1);
    auto stateCookie = xcb_get_property(c, 0, w, d->atoms[wmState], XCB_ATOM_ATOM, 0, 32);
    Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, pidCookie, nullptr));
    Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, stateCookie, nullptr));
    const auto pids = propertyValues32(pid.get());
    if (pids.empty()) {
        return std::nullopt;
    }
    const auto states = propertyValues32(state.get());
    // An application whose window stays out of the task bar is an accessory.
    const bool accessory = std::find(states.begin(), states.end(), d->atoms[stateSkipTaskbar]) != states.end();
    return FocusOwner { pids.front(), !accessory };
}

std::optional<QPointF> X11CaptureBackend::pointerLocation()
{
    const Layout layout = d->layout();
    xcb_connection_t* c = d->connection;
    Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, d->root), nullptr));
    if (!pointer || !pointer->same_screen) {
        return std::nullopt;
    }
    const double s = d->options.scale > 0 ? d->options.scale : 1.0;
    return QPointF((pointer->root_x - layout.primaryOrigin.x()) / s, (pointer->root_y - layout.primaryOrigin.y()) / s);
}

qint64 X11CaptureBackend::currentProcessIdentifier() const
{
    return getpid();
}
