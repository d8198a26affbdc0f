/*
 * Lists the application windows of an X screen front to back, and finds the process behind a
 * window and the client that holds it. The constructor looks up the atoms and the X-Resource
 * version once; the other methods only read them. list() follows the window manager's stacking
 * property when there is one, and otherwise has clientsUnder() search each frame for its WM_STATE
 * window. clientOf() climbs to the top-level and then uses the same downward search. Where many
 * windows are asked about, all requests go out before the first reply is read, so a batch waits
 * for about one round trip.
 */
#include "Platform/X11/X11ClientWindows.h"

#include "Platform/X11/X11Reply.h"

#include <xcb/res.h>

#include <cstring>
#include <set>

namespace {

// Window managers put clients at most a few levels below their frames.
constexpr int kClientSearchDepth = 4;

std::vector<xcb_window_t> rootChildrenFrontToBack(xcb_connection_t* c, xcb_window_t root)
{
    // The server lists children bottom to top, so the loop runs backwards to put the front window
    // first. A failed query gives an empty list.
    X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    std::vector<xcb_window_t> windows;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            windows.push_back(children[i]);
        }
    }
    return windows;
}

} // namespace

X11ClientWindows::X11ClientWindows(xcb_connection_t* connection, xcb_window_t root)
    : c_(connection)
    , root_(root)
{
    // The same order as the atoms array below, which stores each reply by index.
    const char* names[] = { "_NET_CLIENT_LIST_STACKING", "WM_STATE", "_NET_WM_PID" };
    xcb_intern_atom_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i) {
        cookies[i] = xcb_intern_atom(c_, 0, uint16_t(std::strlen(names[i])), names[i]);
    }
    // Must be checked before any X-Resource request: xcb shuts the whole connection down when a
    // request belongs to an extension the server lacks.
    const bool resPresent = xcb_get_extension_data(c_, &xcb_res_id)->present;
    std::optional<xcb_res_query_version_cookie_t> resCookie;
    if (resPresent) {
        resCookie = xcb_res_query_version(c_, 1, 2);
    }
    xcb_atom_t* atoms[] = { &stackingAtom_, &wmStateAtom_, &pidAtom_ };
    for (int i = 0; i < 3; ++i) {
        X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookies[i], nullptr));
        *atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    if (resCookie) {
        // Client identifiers (and with them process identifiers) came with 1.2.
        X11Reply<xcb_res_query_version_reply_t> version(xcb_res_query_version_reply(c_, *resCookie, nullptr));
        // Versions 1.2 and 2.0 pass, 1.1 does not.
        hasResourceExtension_
            = version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }
}

std::vector<xcb_window_t> X11ClientWindows::clientsUnder(const std::vector<xcb_window_t>& topLevels) const
{
    // Runs parallel to topLevels; 0 marks an entry whose client is still being searched for.
    std::vector<xcb_window_t> clients(topLevels.size(), 0);
    // Breadth first: (index of the top-level, candidate) pairs of one level.
    std::vector<std::pair<size_t, xcb_window_t>> level;
    for (size_t i = 0; i < topLevels.size(); ++i) {
        level.emplace_back(i, topLevels[i]);
    }
    // The top-levels themselves are depth 0, so with a limit of 4 the search examines windows down
    // to three levels below them.
    for (int depth = 0; depth < kClientSearchDepth && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> stateCookies;
        for (const auto& [index, window] : level) {
            // Asks for zero bytes of the value: the reply's type alone tells whether the property
            // exists.
            stateCookies.push_back(xcb_get_property(c_, 0, window, wmStateAtom_, XCB_ATOM_ANY, 0, 0));
        }
        for (size_t k = 0; k < level.size(); ++k) {
            X11Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c_, stateCookies[k], nullptr));
            const size_t index = level[k].first;
            // The first match wins. Candidates are queued front to back, so this is the frontmost
            // window at the shallowest level that has one.
            if (state && state->type != XCB_ATOM_NONE && clients[index] == 0) {
                clients[index] = level[k].second;
            }
        }
        std::vector<std::pair<size_t, xcb_query_tree_cookie_t>> treeCookies;
        for (const auto& [index, window] : level) {
            // A top-level whose client is found drops out here, and nothing deeper in its tree is
            // visited.
            if (clients[index] == 0) {
                treeCookies.emplace_back(index, xcb_query_tree(c_, window));
            }
        }
        std::vector<std::pair<size_t, xcb_window_t>> next;
        for (const auto& [index, cookie] : treeCookies) {
            X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, cookie, nullptr));
            if (!tree) {
                continue;
            }
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
                next.emplace_back(index, children[i]);
            }
        }
        level = std::move(next);
    }
    return clients;
}

X11ClientWindows::List X11ClientWindows::list() const
{
    List result;
    // The length counts 32-bit units, so up to 65536 windows are read. Sent ahead of the tree
    // query, so its reply is already on the way while that one is awaited.
    auto stackingCookie = xcb_get_property(c_, 0, root_, stackingAtom_, XCB_ATOM_ANY, 0, 65536);
    const std::vector<xcb_window_t> topLevels = rootChildrenFrontToBack(c_, root_);
    X11Reply<xcb_get_property_reply_t> stacking(xcb_get_property_reply(c_, stackingCookie, nullptr));
    // A property that exists but is empty still counts as a stacking list; only a missing property
    // or a failed reply leads to the WM_STATE search.
    const bool ewmh = stacking && stacking->type != XCB_ATOM_NONE;
    if (ewmh && (stacking->type != XCB_ATOM_WINDOW || stacking->format != 32)) {
        result.status = List::Status::invalidPayload;
        return result;
    }
    const auto stackingIDs = x11PropertyValues32(stacking.get());
    const std::set<xcb_window_t> managed(stackingIDs.begin(), stackingIDs.end());

    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (xcb_window_t w : topLevels) {
        cookies.push_back(xcb_get_window_attributes(c_, w));
    }
    std::vector<xcb_window_t> mappedTopLevels;
    std::vector<bool> overrideRedirect;
    for (size_t i = 0; i < topLevels.size(); ++i) {
        X11Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c_, cookies[i], nullptr));
        // A window destroyed since the tree was read has no reply and is skipped. Input-only
        // windows are left out because they have no pixels.
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            mappedTopLevels.push_back(topLevels[i]);
            overrideRedirect.push_back(a->override_redirect != 0);
        }
    }
    result.status = List::Status::ok;
    if (ewmh) {
        // Override-redirect windows stand above the managed ones.
        for (size_t i = 0; i < mappedTopLevels.size(); ++i) {
            // A window that the manager lists as well is left to the loop below, so that it does
            // not appear twice.
            if (overrideRedirect[i] && !managed.count(mappedTopLevels[i])) {
                result.frontToBack.push_back({ mappedTopLevels[i], mappedTopLevels[i], true });
            }
        }
        // The property runs bottom to top, hence the reverse walk. Its windows are not matched
        // against the mapped top-levels, and topLevel stays 0.
        for (auto it = stackingIDs.rbegin(); it != stackingIDs.rend(); ++it) {
            result.frontToBack.push_back({ *it, 0, false });
        }
        return result;
    }
    std::vector<xcb_window_t> framed;
    for (size_t i = 0; i < mappedTopLevels.size(); ++i) {
        if (!overrideRedirect[i]) {
            framed.push_back(mappedTopLevels[i]);
        }
    }
    const std::vector<xcb_window_t> clients = clientsUnder(framed);
    // Advances once for each window that is not override-redirect, even when its client is 0, to
    // stay in step with framed. With a menu, frame A and frame B mapped, framed is A, B: A reads
    // clients[0] and B reads clients[1]. A frame without a client is left out.
    size_t next = 0;
    for (size_t i = 0; i < mappedTopLevels.size(); ++i) {
        if (overrideRedirect[i]) {
            result.frontToBack.push_back({ mappedTopLevels[i], mappedTopLevels[i], true });
        } else if (const xcb_window_t client = clients[next++]) {
            result.frontToBack.push_back({ client, mappedTopLevels[i], false });
        }
    }
    return result;
}

std::vector<qint64> X11ClientWindows::processIdentifiers(const std::vector<xcb_window_t>& windows) const
{
    std::vector<xcb_get_property_cookie_t> cookies;
    for (xcb_window_t w : windows) {
        cookies.push_back(xcb_get_property(c_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1));
    }
    std::vector<qint64> pids(windows.size(), 0);
    // Second pass, only for windows without a usable property; each cookie keeps the index of its
    // window in the result.
    std::vector<std::pair<size_t, xcb_res_query_client_ids_cookie_t>> serverCookies;
    for (size_t i = 0; i < windows.size(); ++i) {
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c_, cookies[i], nullptr));
        const auto values = x11PropertyValues32(reply.get());
        if (!values.empty()) {
            pids[i] = values.front();
        } else if (hasResourceExtension_) {
            // The server knows the process of a local client.
            xcb_res_client_id_spec_t spec { windows[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID };
            serverCookies.emplace_back(i, xcb_res_query_client_ids(c_, 1, &spec));
        }
    }
    for (const auto& [index, cookie] : serverCookies) {
        X11Reply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(c_, cookie, nullptr));
        if (!reply) {
            continue;
        }
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
            // The length is in bytes: 4 is exactly one 32-bit process identifier.
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length == 4) {
                pids[index] = *xcb_res_client_id_value_value(it.data);
            }
        }
    }
    return pids;
}

std::optional<xcb_window_t> X11ClientWindows::clientOf(xcb_window_t window) const
{
    // The input focus can be these special values instead of a window, and they have no client.
    if (window == XCB_NONE || window == root_ || window == XCB_INPUT_FOCUS_POINTER_ROOT) {
        return std::nullopt;
    }
    // Up to the top-level, then down to its client.
    xcb_window_t top = window;
    // Each step is a separate query and windows can be reparented in between, so the climb is
    // bounded.
    for (int depth = 0; depth < 64; ++depth) {
        X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, top), nullptr));
        if (!tree) {
            return std::nullopt;
        }
        // Only a root window has no parent, so the climb also ends at the root of another screen.
        if (tree->parent == root_ || tree->parent == XCB_NONE) {
            break;
        }
        top = tree->parent;
    }
    // One top-level in gives one entry out, so front() is valid. Without a WM_STATE window, as
    // with many menus, the top-level itself is the answer.
    const xcb_window_t client = clientsUnder({ top }).front();
    return client ? std::optional<xcb_window_t>(client) : std::optional<xcb_window_t>(top);
}
