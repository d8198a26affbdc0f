#pragma once

#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"

#include <QGuiApplication>
#include <QScreen>

namespace TestSupport {

// A test on the private Xvfb split into two 1920 x 1080 monitors, the primary
// on the right.
class TwoMonitorX11Test : public X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(server->setUpTwoMonitors());
        ASSERT_TRUE(waitUntil([&] { return qtScreensAreTheMonitors(*server); }));
    }
};

} // namespace TestSupport
