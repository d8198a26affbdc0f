#pragma once

#include "support/TestSupport.h"
#include "support/x11/X11TestServer.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

// A test on the private Xvfb split into two 1920 x 1080 monitors, the primary
// on the right. Skipped without that server; derived fixtures return from
// their SetUp when IsSkipped().
class TwoMonitorX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")
            || !qEnvironmentVariableIsSet("VISTEL_PRIVATE_XVFB")) {
            GTEST_SKIP() << "needs the private Xvfb (scripts/xvfb)";
        }
        server = std::make_unique<X11TestServer>();
        ASSERT_TRUE(server->setUpTwoMonitors());
        ASSERT_TRUE(waitUntil([] { return QGuiApplication::screens().size() == 2; }));
    }
    void TearDown() override { server.reset(); }

    std::unique_ptr<X11TestServer> server;
};

} // namespace TestSupport
