/*
 * Checks the arithmetic that turns a picture size and frame rate into encoder settings: the bit
 * rate, the key frame interval and even side lengths. Plain numbers go in and come out, with no
 * encoder involved, and the combined output settings have to agree with the single calculations.
 */
#include "Recording/Engine/VideoEncodingSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(VideoEncodingSettingsTest, BitRateFollowsThePixelTiers)
{
    struct Case {
        int width, height, fps;
        qint64 expected;
    };
    // The base is 0.21 bits per pixel and frame: 1920 x 1080 x 30 x 0.21 = 13063680. Above 1080p
    // this is multiplied by 0.92 and above 2160p by 0.8, with fractions cut off, so two more rows
    // than 1080p lower the rate. Results stay between 3000000 and 80000000: 640 x 360 would give
    // 1451520 and is raised, 6016 x 3384 would give about 102.6 million and is capped. A zero side
    // or rate gets the lower limit.
    const Case cases[] = {
        { 1920, 1080, 30, 13063680 },
        { 1920, 1082, 30, 12040842 }, // above 1080p: the 0.92 tier
        { 3840, 2160, 30, 48074342 }, // exactly 2160p stays in the 0.92 tier
        { 5120, 2880, 30, 74317824 },
        { 6016, 3384, 30, 80000000 },
        { 640, 360, 30, 3000000 },
        { 1280, 720, 30, 5806080 },
        { 0, 1080, 30, 3000000 },
        { 1920, 0, 30, 3000000 },
        { 1920, 1080, 0, 3000000 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VideoEncodingSettings::bitRate(c.width, c.height, c.fps), c.expected)
            << c.width << "x" << c.height << "@" << c.fps;
    }
}

TEST(VideoEncodingSettingsTest, KeyFramesComeOncePerSecondAndAtLeastEveryFrame)
{
    EXPECT_EQ(VideoEncodingSettings::maxKeyFrameInterval(30), 30);
    EXPECT_EQ(VideoEncodingSettings::maxKeyFrameInterval(0), 1);
    const VideoOutputSettings settings = VideoEncodingSettings::outputSettings(1920, 1080, 30);
    EXPECT_EQ(settings.width, 1920);
    EXPECT_EQ(settings.height, 1080);
    EXPECT_EQ(settings.averageBitRate, 13063680);
    EXPECT_EQ(settings.expectedSourceFrameRate, 30);
    EXPECT_EQ(settings.maxKeyFrameInterval, 30);
}

TEST(VideoEncodingSettingsTest, SidesRoundUpToEvenNumbersOfAtLeastTwo)
{
    using Pair = std::pair<int, int>;
    EXPECT_EQ(VideoEncodingSettings::evenDimensions(203.0, 101.0), Pair(204, 102));
    // A fraction counts as a started pixel: 203.2 goes up to 204, while 202 is even already and
    // stays.
    EXPECT_EQ(VideoEncodingSettings::evenDimensions(203.2, 202.0), Pair(204, 202));
    EXPECT_EQ(VideoEncodingSettings::evenDimensions(1.0, 0), Pair(2, 2));
    EXPECT_EQ(VideoEncodingSettings::evenDimensions(0.4, 2.0), Pair(2, 2));
    // 101.5 x 51 points at two pixels per point.
    EXPECT_EQ(VideoEncodingSettings::evenDimensions(101.5 * 2, 51 * 2), Pair(204, 102));
    EXPECT_EQ(VideoEncodingSettings::evenDimensions(std::nan(""), -5), Pair(2, 2));
    // Converting a double beyond the range of int is undefined in C++, so huge sides have to be
    // limited before the conversion; the test asks only for a positive width.
    EXPECT_GT(VideoEncodingSettings::evenDimensions(std::numeric_limits<double>::infinity(), 1e300).first, 0);
}

} // namespace
