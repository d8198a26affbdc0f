/*
 * Sends a key chord as fake events on the server object's own connection: control and a go out as
 * press 37, press 38, release 38, release 37, so no key stays down.
 */
#include "support/x11/XTestKeyboard.h"

#include "support/x11/X11TestServer.h"

#include <xcb/xtest.h>

#include <iterator>

namespace TestSupport {

void typeChord(const X11TestServer& server, std::initializer_list<xcb_keycode_t> keys)
{
    for (const xcb_keycode_t key : keys) {
        xcb_test_fake_input(server.connection(), XCB_KEY_PRESS, key, XCB_CURRENT_TIME, server.root(), 0, 0, 0);
    }
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
        xcb_test_fake_input(server.connection(), XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, server.root(), 0, 0, 0);
    }
    server.sync();
}

} // namespace TestSupport
