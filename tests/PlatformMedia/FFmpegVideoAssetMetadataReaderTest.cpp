/*
 * Checks what the reader reports about small files that the ffmpeg program makes on the spot.
 * There are three outcomes to keep apart: a track with its size and transform, nullopt for a
 * readable file without video, and a MediaError for something that cannot be read as media.
 */
#include "Platform/FFmpeg/FFmpegVideoAssetMetadataReader.h"
#include "Platform/MediaError.h"
#include "support/MediaProbe.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FFmpegVideoAssetMetadataReaderTest : public ::testing::Test {
protected:
    // A one-frame H.264 file of the size.
    QString makeVideo(const QString& name, const QString& size)
    {
        const QString path = dir.filePath(name);
        // lavfi generates the blue picture, so no sample file is needed, and the error log level
        // keeps ffmpeg quiet.
        QStringList arguments { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=blue:s=") + size,
            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("libx264") };
        arguments << path;
        // An ASSERT would not compile here because the function returns a value. A failure is
        // recorded and the caller goes on with the path.
        EXPECT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"), arguments));
        return path;
    }

    QTemporaryDir dir;
    FFmpegVideoAssetMetadataReader reader;
};

TEST_F(FFmpegVideoAssetMetadataReaderTest, ReadsTheSizeAndTheDisplayTransform)
{
    const auto plain = reader.firstVideoTrack(makeVideo(QStringLiteral("plain.mp4"), QStringLiteral("1920x1080")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->naturalSize, QSizeF(1920, 1080));
    EXPECT_TRUE(plain->preferredTransform.isIdentity());

    // The rotation tag is kept only when the stream is copied.
    const QString turnedPath = dir.filePath(QStringLiteral("turned.mp4"));
    // Copies the stream of the plain.mp4 made above, so the two files differ in the rotation and
    // not in the coded picture.
    ASSERT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
            dir.filePath(QStringLiteral("plain.mp4")), QStringLiteral("-c"), QStringLiteral("copy"),
            QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90"), turnedPath }));
    const auto turned = reader.firstVideoTrack(turnedPath);
    ASSERT_TRUE(turned);
    // The size is the one before rotation. A caller has to apply the transform to get the upright
    // 1080x1920.
    EXPECT_EQ(turned->naturalSize, QSizeF(1920, 1080));
    // A quarter turn: the axes trade places.
    EXPECT_NEAR(std::abs(turned->preferredTransform.m11()), 0.0, 1e-6);
    // The absolute values accept a turn in either direction, since the sign of these entries
    // depends on it.
    EXPECT_NEAR(std::abs(turned->preferredTransform.m12()), 1.0, 1e-6);
    EXPECT_NEAR(std::abs(turned->preferredTransform.m21()), 1.0, 1e-6);
}

TEST_F(FFmpegVideoAssetMetadataReaderTest, AnAudioOnlyFileHasNoVideoTrack)
{
    const QString path = dir.filePath(QStringLiteral("sound.m4a"));
    ASSERT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=d=0.2"), path }));
    // The file is sound, so the missing track is an ordinary answer and must not throw.
    EXPECT_EQ(reader.firstVideoTrack(path), std::nullopt);
}

TEST_F(FFmpegVideoAssetMetadataReaderTest, UnreadableFilesAreErrors)
{
    QFile text(dir.filePath(QStringLiteral("notes.mp4")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video");
    text.close();
    // The .mp4 ending does not help: the content decides.
    EXPECT_THROW(reader.firstVideoTrack(text.fileName()), MediaError);
    EXPECT_THROW(reader.firstVideoTrack(dir.filePath(QStringLiteral("missing.mp4"))), MediaError);
    EXPECT_THROW(reader.firstVideoTrack(dir.path()), MediaError) << "a folder";
}

} // namespace
