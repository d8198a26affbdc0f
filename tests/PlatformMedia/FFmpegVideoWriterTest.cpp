/*
 * Writes short recordings through a plain file descriptor and examines them with outside tools.
 * The order of calls is open, startSession, the appends, then finishWriting, which returns nullopt
 * on success. Times are absolute nanoseconds, and the session start becomes the zero of the file.
 * Appends report a refusal by returning false, whereas open throws.
 */
#include "Platform/FFmpeg/FFmpegVideoWriter.h"
#include "Platform/MediaError.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "support/MediaProbe.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 second = 1000000000;
// A start other than zero shows up a writer that forgets to subtract it.
const qint64 start = 5 * second;

// Makes interleaved 16-bit samples with the same sine in each channel. For 2 channels and 1024
// frames the data takes 1024 * 2 * 2 = 4096 bytes.
AudioSampleBuffer tone(int channels, int frames, qint64 timeNs, double hz = 440)
{
    AudioSampleBuffer buffer;
    buffer.sampleRate = 44100;
    buffer.channelCount = channels;
    buffer.presentationTimeNs = timeNs;
    buffer.data.resize(qsizetype(frames) * channels * 2);
    auto* samples = reinterpret_cast<int16_t*>(buffer.data.data());
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Frame i begins at index i * channels. The peak of 10000 stays well inside the 16-bit
            // range.
            samples[i * channels + c] = int16_t(10000 * std::sin(2 * M_PI * hz * i / 44100.0));
        }
    }
    return buffer;
}

class FFmpegVideoWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("out.mp4"));
        // The file is created here and the writer sees just its descriptor; path serves for
        // reading the result back.
        fd = PrivateRuntimeFolder::createFile(dir.path(), QStringLiteral("out.mp4"));
        ASSERT_GE(fd, 0);
    }
    // The fixture owns the descriptor and closes it after the test body, when the writer is
    // already destroyed.
    void TearDown() override { ::close(fd); }

    QTemporaryDir dir;
    QString path;
    int fd = -1;
    VideoOutputSettings video { 160, 96, 3000000, 30, 30 };
    // The order fixes the track numbers for appendAudio: 0 is stereo and 1 is mono.
    std::vector<AudioTrackSettings> audio { { 44100, 2, 96 }, { 44100, 1, 96 } };
};

double durationOf(const QJsonObject& stream)
{
    return stream.value(QStringLiteral("duration")).toString().toDouble();
}

TEST_F(FFmpegVideoWriterTest, WritesTaggedHighProfileH264AndTwoContinuousAacTracks)
{
    FFmpegVideoWriter writer;
    writer.open(fd, video, audio);
    writer.startSession(start);
    QImage frame(video.width, video.height, QImage::Format_RGB32);
    frame.fill(QColor(200, 40, 90));
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(writer.isVideoReadyForMoreMediaData());
        // Multiplying before dividing keeps rounding from adding up: frame 1 is at 33333333 ns and
        // frame 29 at 966666666 ns after the start.
        ASSERT_TRUE(writer.appendVideoFrame(frame, start + i * second / 30));
    }
    // System audio: one second without a hole. Microphone: only its second
    // half, so the first half must become silence.
    for (int i = 0; i * 1024 < 44100; ++i) {
        ASSERT_TRUE(writer.appendAudio(0, tone(2, 1024, start + i * 1024 * second / 44100)));
    }
    // 22050 frames at 44100 Hz fill the half second up to the end of the video.
    ASSERT_TRUE(writer.appendAudio(1, tone(1, 22050, start + second / 2)));
    EXPECT_EQ(writer.finishWriting(), std::nullopt);

    const QJsonArray streams = MediaProbe::probe(path).value(QStringLiteral("streams")).toArray();
    // The video stream comes first, followed by the audio tracks in their order.
    ASSERT_EQ(streams.size(), 3);
    const QJsonObject h264 = streams[0].toObject();
    EXPECT_EQ(h264.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(h264.value(QStringLiteral("profile")).toString(), QStringLiteral("High"));
    EXPECT_EQ(h264.value(QStringLiteral("width")).toInt(), 160);
    EXPECT_EQ(h264.value(QStringLiteral("color_primaries")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(h264.value(QStringLiteral("color_transfer")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(h264.value(QStringLiteral("color_space")).toString(), QStringLiteral("bt709"));
    // Fragmented: the header counts no frames, the decoder does.
    EXPECT_EQ(MediaProbe::decodedVideoFrames(path), 30);
    for (int i : { 1, 2 }) {
        const QJsonObject aac = streams[i].toObject();
        EXPECT_EQ(aac.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
        EXPECT_EQ(aac.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("44100"));
        EXPECT_EQ(aac.value(QStringLiteral("channels")).toInt(), i == 1 ? 2 : 1);
        // A fragmented file cannot trim the encoder's priming and last
        // frame as an edit list would: up to two AAC frames more.
        EXPECT_NEAR(durationOf(aac), 1.0, 0.1) << i;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // libx264 stores its settings as readable text in the stream, so the entropy coder can be
    // checked by searching the bytes.
    EXPECT_TRUE(file.readAll().contains("cabac=1"));

    // Samples the middle of the picture half a second in. The tolerance of 6 allows for lossy
    // coding and the conversion between RGB and YUV.
    const auto colour = MediaProbe::pixel(path, 0.5, QPoint(80, 48));
    ASSERT_TRUE(colour);
    EXPECT_NEAR(colour->red(), 200, 6);
    EXPECT_NEAR(colour->green(), 40, 6);
    EXPECT_NEAR(colour->blue(), 90, 6);
}

TEST_F(FFmpegVideoWriterTest, RefusesFramesBeforeTheSessionOrOutOfOrder)
{
    FFmpegVideoWriter writer;
    writer.open(fd, video, audio);
    QImage frame(video.width, video.height, QImage::Format_RGB32);
    frame.fill(Qt::white);
    EXPECT_FALSE(writer.appendVideoFrame(frame, start)) << "no session yet";
    writer.startSession(start);
    EXPECT_FALSE(writer.appendVideoFrame(frame, start - 1));
    EXPECT_TRUE(writer.appendVideoFrame(frame, start + 10));
    // An equal time is refused as well: frame times must strictly increase.
    EXPECT_FALSE(writer.appendVideoFrame(frame, start + 10));
    // A frame of another size is scaled to the track's size.
    EXPECT_TRUE(writer.appendVideoFrame(QImage(161, 97, QImage::Format_RGB32), start + second / 30));
    AudioSampleBuffer wrongRate = tone(2, 1024, start);
    wrongRate.sampleRate = 48000;
    // The buffer's rate must match its track; it is not resampled.
    EXPECT_FALSE(writer.appendAudio(0, wrongRate));
    EXPECT_FALSE(writer.appendAudio(2, tone(1, 1024, start))) << "no third track";
    // The refused calls must not spoil the file, so finishing still succeeds.
    EXPECT_EQ(writer.finishWriting(), std::nullopt);
}

TEST_F(FFmpegVideoWriterTest, RejectsOddSizes)
{
    FFmpegVideoWriter writer;
    // The settings belong to this test's own fixture object, so other tests keep the even width.
    video.width = 161;
    EXPECT_THROW(writer.open(fd, video, audio), MediaError);
}

TEST(FFmpegVideoWriterFailureTest, AFullDiskIsReportedWhenFinishing)
{
    // Linux fails writes to /dev/full with ENOSPC, which imitates a full disk without filling one.
    const int full = ::open("/dev/full", O_RDWR | O_CLOEXEC);
    ASSERT_GE(full, 0);
    FFmpegVideoWriter writer;
    bool failed = false;
    try {
        writer.open(full, { 64, 64, 3000000, 30, 30 }, { { 44100, 2, 96 } });
        writer.startSession(0);
        QImage frame(64, 64, QImage::Format_RGB32);
        frame.fill(Qt::red);
        for (int i = 0; i < 60; ++i) {
            // The result is ignored because a writer that has already hit the error may refuse
            // frames.
            writer.appendVideoFrame(frame, i * second / 30);
        }
        failed = writer.finishWriting().has_value();
    } catch (const MediaError&) {
        // Depending on buffering the error can surface as early as open, so an exception counts as
        // a report too.
        failed = true;
    }
    ::close(full);
    EXPECT_TRUE(failed);
}

} // namespace
