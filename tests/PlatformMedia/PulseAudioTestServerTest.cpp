#include "support/PulseAudioTestServer.h"
#include "support/dbus/PrivateSessionBus.h"

#include <gtest/gtest.h>

namespace {

// Tests running at once may share a session bus; their daemons must not
// compete for anything on it.
TEST(PulseAudioTestServerTest, TwoServersOnOneSessionBusBothStart)
{
    TestSupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    bus.becomeSessionBus();
    TestSupport::PulseAudioTestServer first;
    TestSupport::PulseAudioTestServer second;
    EXPECT_TRUE(first.isRunning()) << first.error().toStdString();
    EXPECT_TRUE(second.isRunning()) << second.error().toStdString();
}

} // namespace
