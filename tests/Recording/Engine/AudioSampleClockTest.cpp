#include "Recording/Engine/AudioSampleClock.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 ms = 1000000;

TEST(AudioSampleClockTest, StampsAreTheAnchorPlusTheFramesDelivered)
{
    AudioSampleClock clock(44100);
    // 1024 frames last 23.22 ms; arrival jitter does not move the stamps.
    const qint64 first = clock.stamp(1024, 1000 * ms);
    EXPECT_EQ(first, 1000 * ms - 1024 * 1000000000LL / 44100);
    EXPECT_EQ(clock.stamp(1024, 1030 * ms), first + 1024 * 1000000000LL / 44100);
    EXPECT_EQ(clock.stamp(441, 1031 * ms), first + 2048 * 1000000000LL / 44100);
}

TEST(AudioSampleClockTest, ReanchorsForwardAfterMissingSoundButNeverBack)
{
    AudioSampleClock clock(44100);
    const qint64 first = clock.stamp(44100, 2000 * ms); // one second, 1000..2000 ms
    EXPECT_EQ(first, 1000 * ms);
    // Nothing for half a minute: the next buffer is placed where it arrived.
    EXPECT_EQ(clock.stamp(4410, 30100 * ms), 30000 * ms);
    // A new anchor after a pause, from an arrival that claims an earlier time,
    // still starts where the last buffer ended.
    clock.reanchor();
    EXPECT_EQ(clock.stamp(44100, 30000 * ms), 30100 * ms);
}

} // namespace
