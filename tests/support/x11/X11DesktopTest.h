#pragma once

#include "support/x11/DesktopProcess.h"
#include "support/x11/X11TestServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

// Whether this program runs on the private Xvfb of scripts/xvfb through Qt's
// xcb platform, never on the developer's own display.
bool onPrivateXvfb();

// Whether Qt's screens are the server's monitors. Qt learns of a change a
// moment later: a test that comes after one that changed them waits for this.
bool qtScreensAreTheMonitors(const X11TestServer& server);

// A test on the private Xvfb, skipped anywhere else, with a connection of its
// own and the desktop programs it asks for; it starts once Qt's screens are
// the server's monitors. Derived fixtures return from their SetUp when
// IsSkipped() or HasFatalFailure(). The programs stop, compositor first,
// before the connection closes.
class X11DesktopTest : public ::testing::Test {
protected:
    // Desktop programs start slowly on a busy machine, and what the screen
    // shows there can take as long to settle.
    static constexpr int kDesktopStartMs = 20000;
    static constexpr int kScreenMs = 20000;

    void SetUp() override;
    void TearDown() override;

    // Starts openbox and waits until it owns WM_S0, has announced itself on
    // the root and answers requests: while it starts it holds the keyboard,
    // and may take in a window mapped then and sleep on it until more events
    // come, leaving it unmapped. Windows that must stay where they are
    // are made before: it takes those over as they stand, and frames and
    // places those mapped later.
    [[nodiscard]] bool startWindowManager();
    // Starts picom compositing everything and waits until it owns _NET_WM_CM_S0.
    [[nodiscard]] bool startCompositor();
    // Waits until the window manager has handled every event that reached it
    // so far (what it does about a window that went, say): it answers a
    // request sent now only after those.
    [[nodiscard]] bool windowManagerCaughtUp() const;

    std::unique_ptr<X11TestServer> server;
    std::unique_ptr<DesktopProcess> openbox;
    std::unique_ptr<DesktopProcess> picom;
};

} // namespace TestSupport
