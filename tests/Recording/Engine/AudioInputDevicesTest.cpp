/*
 * Checks how AudioInputDevices sorts the devices of a fake backend for display and finds the id
 * that belongs to a stored uid.
 */
#include "Platform/Fakes/FakeAudioDevices.h"
#include "Recording/Engine/AudioInputDevices.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioInputDevicesTest, SortsByNameIgnoringCaseAndKeepsTheOrderOfEqualNames)
{
    FakeAudioDevices devices;
    // Ignoring case, "A" and "a" are equal and keep their given order, 2 before 3, while "b",
    // given first, moves to the end.
    devices.setDevices({ { 1, QStringLiteral("uid-b"), QStringLiteral("b") },
        { 2, QStringLiteral("uid-A"), QStringLiteral("A") }, { 3, QStringLiteral("uid-a"), QStringLiteral("a") } });
    const auto sorted = AudioInputDevices::available(devices);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].id, 2u);
    EXPECT_EQ(sorted[1].id, 3u);
    EXPECT_EQ(sorted[2].id, 1u);
}

TEST(AudioInputDevicesTest, ResolvesExactUidsOnly)
{
    FakeAudioDevices devices;
    devices.setDevices({ { 7, QStringLiteral("alsa_input.usb-Mic"), QStringLiteral("USB Mic") } });
    EXPECT_EQ(AudioInputDevices::deviceID(devices, QStringLiteral("alsa_input.usb-Mic")), 7u);
    // Differs from the real uid only in the case of one letter, and that is enough to find
    // nothing.
    EXPECT_EQ(AudioInputDevices::deviceID(devices, QStringLiteral("alsa_input.usb-mic")), std::nullopt);
    devices.setDevices({});
    EXPECT_TRUE(AudioInputDevices::available(devices).empty());
    EXPECT_EQ(AudioInputDevices::deviceID(devices, QStringLiteral("alsa_input.usb-Mic")), std::nullopt);
}

} // namespace
