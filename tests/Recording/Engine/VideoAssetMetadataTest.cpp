/*
 * Checks how the shown size of a video follows from its track's natural size and its transform,
 * first on hand-built track values, then on files that the ffmpeg command makes in a temporary
 * folder. Those files build on one another: the turned one is copied from the plain one, so the
 * commands have to run in this order.
 */
#include "Platform/FFmpeg/FFmpegVideoAssetMetadataReader.h"
#include "Platform/MediaError.h"
#include "Recording/Engine/VideoAssetMetadata.h"
#include "support/MediaProbe.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(VideoAssetMetadataTest, TheTransformTurnsTheSizeAndSignsAreDropped)
{
    EXPECT_EQ(
        VideoAssetMetadata::pixelSize(VideoTrackInfo { 0, QSizeF(1920, 1080), QTransform() }), QSizeF(1920, 1080));
    // A quarter turn: (x, y) -> (-y + 1080, x).
    const VideoTrackInfo turned { 0, QSizeF(1920, 1080), QTransform(0, 1, -1, 0, 1080, 0) };
    // The corner (1920, 1080) maps to (0, 1920) and the origin to (1080, 0), so the turned width
    // runs backwards; with its sign dropped the size is 1080 by 1920.
    EXPECT_EQ(VideoAssetMetadata::pixelSize(turned), QSizeF(1080, 1920));
    EXPECT_EQ(VideoAssetMetadata::pixelSize(VideoTrackInfo { 0, QSizeF(0, 0), QTransform() }), std::nullopt);
    EXPECT_EQ(VideoAssetMetadata::pixelSize(VideoTrackInfo { 0, QSizeF(std::nan(""), 5), QTransform() }), std::nullopt);
}

TEST(VideoAssetMetadataTest, ReadsRecordedFiles)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.mp4"));
    const QString turned = dir.filePath(QStringLiteral("turned.mp4"));
    const QString sound = dir.filePath(QStringLiteral("sound.m4a"));
    const QString quiet = QStringLiteral("error");
    ASSERT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), quiet, QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=s=1920x1080"), QStringLiteral("-frames:v"), QStringLiteral("1"), plain }));
    // Copying the stream leaves the coded picture at 1920 by 1080, so the swapped size expected
    // below has to come from rotation data and not from the pixels.
    ASSERT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), quiet, QStringLiteral("-i"), plain, QStringLiteral("-c"), QStringLiteral("copy"),
            QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90"), turned }));
    ASSERT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), quiet, QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=d=0.2"), sound }));

    FFmpegVideoAssetMetadataReader reader;
    EXPECT_EQ(VideoAssetMetadata::pixelSize(reader, plain), QSizeF(1920, 1080));
    EXPECT_EQ(VideoAssetMetadata::pixelSize(reader, turned), QSizeF(1080, 1920));
    // A readable file without a video track gives no size, while a file that cannot be opened
    // throws, so a caller can tell the two apart.
    EXPECT_EQ(VideoAssetMetadata::pixelSize(reader, sound), std::nullopt);
    EXPECT_THROW(VideoAssetMetadata::pixelSize(reader, dir.filePath(QStringLiteral("missing.mp4"))), MediaError);
}

} // namespace
