/*
 * Exports small recordings made with ffmpeg to GIF and checks which frames are kept, how long each
 * is shown, and what is on disk after success, failure or cancelling. The export tests go through
 * RecordingExporter, which reads frames with an FFmpegVideoFrameReader, while the encoder tests
 * feed GIFEncoder by hand. There the order is takesFrameAt, then addFrame for a frame that is
 * taken, and finish with the end time. Results are read back with GifInfo, QImageReader and
 * gifsicle. The fixtures need the ffmpeg and gifsicle programs.
 */
#include "Platform/FFmpeg/FFmpegVideoFrameReader.h"
#include "Recording/Engine/GIFEncoder.h"
#include "Recording/Engine/RecordingExportError.h"
#include "Platform/CancellationError.h"
#include "Recording/Engine/RecordingExporter.h"
#include "support/GifInfo.h"
#include "support/MediaProbe.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

// Frame N of a fixture has the colour (37N, 91N, 13N) mod 256, so every
// GIF frame tells which recorded frame it came from.
QColor fixtureColor(int n)
{
    // Frame 3, for example, is (111, 17, 39), as 273 wraps to 17. The factors are odd, so colours
    // repeat only after 256 frames, and the longest fixture has 120. This formula and the one in
    // makeFixture must change together.
    return QColor((37 * n) % 256, (91 * n) % 256, (13 * n) % 256);
}

// Writes a video of plain colour frames and returns whether ffmpeg ran. Quantizer 0 and full
// colour resolution keep each frame's colour nearly exact. The commas inside mod() are escaped
// because a bare comma would end the filter.
bool makeFixture(const QString& path, int fps, double seconds)
{
    const QString source = QStringLiteral(
        "nullsrc=s=32x24:r=%1:d=%2,format=gbrp,geq=r='mod(N*37\\,256)':g='mod(N*91\\,256)':b='mod(N*13\\,256)'")
                               .arg(fps)
                               .arg(seconds);
    return MediaProbe::run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), source, QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-qp"),
            QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv444p"), path })
        .has_value();
}

// Going from RGB to YUV and back rounds the values, so each channel may be off by 4. Neighbouring
// fixture frames differ by far more, 37 in red unless it wraps.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4
        && std::abs(a.blue() - b.blue()) <= 4;
}

// Hidden files are listed too, so a temporary file whose name starts with a dot cannot go
// unnoticed.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A source rate and the stride expected for it when 15 frames per second are asked for: every
// stride-th frame is kept, starting with the first.
struct RateCase {
    int sourceFPS;
    int stride;
};

class GIFExportRateTest : public ::testing::TestWithParam<RateCase> { };

TEST_P(GIFExportRateTest, KeepsEveryStrideFrameAndLastsAsLongAsTheRecording)
{
    const RateCase rate = GetParam();
    QTemporaryDir dir;
    const QString mp4 = dir.filePath(QStringLiteral("in.mp4"));
    ASSERT_TRUE(makeFixture(mp4, rate.sourceFPS, 2.0));
    const QString out = dir.filePath(QStringLiteral("out/rec.gif"));
    // The GIF gets a folder of its own, apart from the recording, so that the listing below shows
    // just what the export left.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));

    FFmpegVideoFrameReader reader;
    EXPECT_EQ(RecordingExporter::exportGIFNow(reader, mp4, out, 15), out);
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("out"))), QStringList { QStringLiteral("rec.gif") });

    const std::optional<GifInfo> info = GifInfo::read(out);
    ASSERT_TRUE(info);
    const int sourceFrames = rate.sourceFPS * 2;
    // Rounds up, because frame 0 is always kept. At 50 fps there are 100 frames, and a stride of 3
    // keeps 0, 3 and so on to 99, which is (100 + 2) / 3 = 34.
    const int kept = (sourceFrames + rate.stride - 1) / rate.stride;
    EXPECT_EQ(info->imageCount, kept);
    EXPECT_TRUE(info->loopsForever);
    EXPECT_FALSE(info->hasTransparency);
    EXPECT_EQ(info->totalDelayCs(), 200);
    // Each frame shows for its stride's time, rounded either way; the last
    // one only until the recording ends.
    const double strideCs = 100.0 * rate.stride / rate.sourceFPS;
    ASSERT_EQ(info->delaysCs.size(), size_t(kept));
    // Leaves out the last frame, which may be shorter: at 50 fps it starts at 1.98 s and has just
    // 2 hundredths left.
    for (int j = 0; j + 1 < kept; ++j) {
        EXPECT_GE(info->delaysCs[size_t(j)], std::floor(strideCs)) << j;
        EXPECT_LE(info->delaysCs[size_t(j)], std::ceil(strideCs)) << j;
    }

    QImageReader gif(out);
    for (int j = 0; j < kept; ++j) {
        const QImage frame = gif.read();
        ASSERT_FALSE(frame.isNull()) << j;
        EXPECT_TRUE(near(frame.pixelColor(16, 12), fixtureColor(j * rate.stride)))
            << "GIF frame " << j << " should be recorded frame " << j * rate.stride;
    }
}

// The stride is the source rate divided by 15, rounded down but at least 1: 44 / 15 = 2.93 gives
// 2, and 10 / 15 gives 1. The source rate alone names each case, so no rate may appear twice.
INSTANTIATE_TEST_SUITE_P(Rates, GIFExportRateTest,
    ::testing::Values(RateCase { 60, 4 }, RateCase { 30, 2 }, RateCase { 45, 3 }, RateCase { 50, 3 },
        RateCase { 44, 2 }, RateCase { 25, 1 }, RateCase { 24, 1 }, RateCase { 10, 1 }),
    [](const auto& instance) { return std::to_string(instance.param.sourceFPS) + "fps"; });

TEST(GIFEncoderTest, StrideAndGridFollowTheRequestedAndTheSourceRate)
{
    QTemporaryDir dir;
    struct Case {
        int fps, sourceFPS, targetFPS, sourceEstimatedFPS, keepEvery;
    };
    // The requested rate is held between 1 and 15, so 40 becomes 15 and both 0 and -3 become 1.
    // The source rate counts as no lower than the target, so 10 is raised to 15. The last number
    // is their quotient rounded down, as in 50 / 15 = 3.
    for (const Case c : { Case { 15, 60, 15, 60, 4 }, Case { 15, 50, 15, 50, 3 }, Case { 15, 10, 15, 15, 1 },
             Case { 40, 60, 15, 60, 4 }, Case { 0, 30, 1, 30, 30 }, Case { -3, 30, 1, 30, 30 } }) {
        GIFEncoder encoder(dir.filePath(QStringLiteral("%1-%2.gif").arg(c.fps).arg(c.sourceFPS)), c.fps, c.sourceFPS);
        EXPECT_EQ(encoder.targetFPS(), c.targetFPS) << c.fps << " " << c.sourceFPS;
        EXPECT_EQ(encoder.sourceEstimatedFPS(), c.sourceEstimatedFPS) << c.fps << " " << c.sourceFPS;
        EXPECT_EQ(encoder.keepEvery(), c.keepEvery) << c.fps << " " << c.sourceFPS;
    }
    EXPECT_EQ(RecordingExporter::estimatedSourceFPS(29.97), 30);
    // Zero and NaN mean that the rate is not known, and 30 is assumed. Known rates are rounded to
    // the nearest whole number, with 24.5 going up.
    EXPECT_EQ(RecordingExporter::estimatedSourceFPS(0), 30);
    EXPECT_EQ(RecordingExporter::estimatedSourceFPS(std::nan("")), 30);
    EXPECT_EQ(RecordingExporter::estimatedSourceFPS(24.5), 25);
}

TEST(GIFEncoderTest, UnevenFramesPlayAtTheirRealTimes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("uneven.gif"));
    GIFEncoder encoder(path, 15, 30);
    // Slots of 1/15 s with half a source frame of slack: 0.22 shares 0.21's slot.
    const std::vector<std::pair<double, bool>> offered { { 0.0, true }, { 0.05, true }, { 0.21, true }, { 0.22, false },
        { 0.5, true } };
    int n = 0;
    for (const auto& [time, kept] : offered) {
        // The slack is 1/60 s. With it, 0.21 lies at 3.4 slots and 0.22 at 3.55, both in slot 3,
        // so the later one is refused. A refused frame must not be added.
        EXPECT_EQ(encoder.takesFrameAt(time), kept) << time;
        if (kept) {
            QImage frame(8, 8, QImage::Format_RGBA8888);
            frame.fill(fixtureColor(++n));
            encoder.addFrame(frame, time);
        }
    }
    ASSERT_TRUE(encoder.finish(0.55));
    // An encoder finishes once; a second call reports failure.
    EXPECT_FALSE(encoder.finish(0.55));
    const std::optional<GifInfo> info = GifInfo::read(path);
    ASSERT_TRUE(info);
    // Each delay is the distance to the next kept frame in hundredths: the times 0, 5, 21 and 50
    // and the end at 55 give 5, 16, 29 and 5.
    EXPECT_EQ(info->delaysCs, (std::vector<int> { 5, 16, 29, 5 }));
}

TEST(GIFEncoderTest, UnchangedFramesLengthenThePreviousOneAndChangesAreCropped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("still.gif"));
    GIFEncoder encoder(path, 10, 10);
    QImage frame(40, 30, QImage::Format_RGBA8888);
    frame.fill(Qt::white);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(encoder.takesFrameAt(i * 0.1));
        QImage shown = frame;
        // The first three frames are equal. The last one differs from them in two pixels.
        if (i == 3) {
            shown.setPixelColor(5, 7, Qt::red);
            shown.setPixelColor(9, 8, Qt::blue);
        }
        encoder.addFrame(shown, i * 0.1);
    }
    ASSERT_TRUE(encoder.finish(0.4));
    const std::optional<GifInfo> info = GifInfo::read(path);
    ASSERT_TRUE(info);
    // The three equal frames become one image of 30 hundredths, and the changed one lasts from 0.3
    // s to the end at 0.4 s.
    EXPECT_EQ(info->delaysCs, (std::vector<int> { 30, 10 }));
    const std::optional<QByteArray> text
        = MediaProbe::run(QStringLiteral("gifsicle"), { QStringLiteral("--info"), path });
    ASSERT_TRUE(text);
    // The stored image is just the box around both changed pixels: from x 5 to 9 is 5 wide, and
    // from y 7 to 8 is 2 high, placed at (5, 7).
    EXPECT_TRUE(text->contains("5x2 at 5,7")) << text->constData();

    QImageReader gif(path);
    gif.read();
    const QImage last = gif.read();
    EXPECT_EQ(last.pixelColor(5, 7), QColor(Qt::red));
    EXPECT_EQ(last.pixelColor(9, 8), QColor(Qt::blue));
    // This pixel lies outside the cropped box, so its white must carry over from the image before.
    EXPECT_EQ(last.pixelColor(20, 20), QColor(Qt::white));
}

TEST(GIFExportTest, FramesOfAnyWidthConvertWhole)
{
    // Widths that are no multiple of the converter's block size.
    QTemporaryDir dir;
    const QString mp4 = dir.filePath(QStringLiteral("odd.mp4"));
    ASSERT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("testsrc2=s=302x198:r=30:d=1"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), mp4 }));
    FFmpegVideoFrameReader reader;
    const QString out = dir.filePath(QStringLiteral("odd.gif"));
    EXPECT_EQ(RecordingExporter::exportGIFNow(reader, mp4, out, 15), out);
    QImageReader gif(out);
    // The full odd-sized picture must come through, neither cut nor padded to a block size.
    EXPECT_EQ(gif.size(), QSize(302, 198));
    const std::optional<GifInfo> info = GifInfo::read(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->totalDelayCs(), 100);
}

// Keeps the export's folder apart from the recordings, which lie one level up. An empty listing of
// that folder then proves that a failed export left nothing, hidden files included.
class GIFExportFailureTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString out() const { return dir.filePath(QStringLiteral("out/rec.gif")); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out")))); }
};

TEST_F(GIFExportFailureTest, AudioOnlyFailsWithoutLeavingAFile)
{
    const QString sound = dir.filePath(QStringLiteral("sound.mp4"));
    ASSERT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=d=0.5"), QStringLiteral("-c:a"), QStringLiteral("aac"),
            sound }));
    FFmpegVideoFrameReader reader;
    // Caught by hand, not with EXPECT_THROW, because the kind and the message of the error are
    // checked as well.
    try {
        RecordingExporter::exportGIFNow(reader, sound, out(), 15);
        FAIL() << "exported an audio-only file";
    } catch (const RecordingExportError& error) {
        EXPECT_EQ(error.kind(), RecordingExportError::Kind::missingVideoTrack);
        EXPECT_EQ(error.message(), QStringLiteral("The recording did not contain a video track"));
    }
    EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("out"))).isEmpty());
    EXPECT_TRUE(QFile::exists(sound));
}

TEST_F(GIFExportFailureTest, ABrokenRecordingFailsAndLeavesNoPartialGIF)
{
    const QString mp4 = dir.filePath(QStringLiteral("in.mp4"));
    ASSERT_TRUE(makeFixture(mp4, 30, 1.0));
    QFile file(mp4);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    // Keeps the header and overwrites the frames' data with noise.
    file.seek(0);
    QByteArray broken = bytes;
    // Starts a third of the way in. The factor is odd, so the low byte runs through all 256 values
    // in every 256 bytes. The length stays the same, so the file is damaged but not cut short.
    for (qsizetype i = bytes.size() / 3; i < bytes.size(); ++i) {
        broken[i] = char(i * 7919);
    }
    file.write(broken);
    file.close();

    FFmpegVideoFrameReader reader;
    // Which exception comes is left open; what counts is that the export fails and removes what it
    // had begun.
    EXPECT_ANY_THROW(RecordingExporter::exportGIFNow(reader, mp4, out(), 15));
    EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("out"))).isEmpty());
}

TEST_F(GIFExportFailureTest, AnExistingFileKeepsItsNameAndTheGIFTakesTheNextOne)
{
    const QString mp4 = dir.filePath(QStringLiteral("in.mp4"));
    ASSERT_TRUE(makeFixture(mp4, 30, 0.5));
    QFile existing(out());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    // This form runs in the background and takes a function that makes the reader, where
    // exportGIFNow is handed a reader.
    const BackgroundTask<QString> task
        = RecordingExporter::exportGIF(mp4, out(), 15, [] { return std::make_unique<FFmpegVideoFrameReader>(); });
    ASSERT_TRUE(task.waitFor(std::chrono::seconds(30)));
    // The name can differ from the one asked for, so a caller must use the returned path and not
    // its own.
    EXPECT_EQ(task.value(), dir.filePath(QStringLiteral("out/rec 2.gif")));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
    // The old file and the new GIF; a temporary file left behind would make three.
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("out"))).size(), 2);
    EXPECT_TRUE(QFile::exists(mp4));
}

// Quitting cancels an export: it stops within a frame and leaves nothing
// beside the destination; the recording stays.
TEST_F(GIFExportFailureTest, ACancelledExportStopsAndLeavesNothing)
{
    const QString mp4 = dir.filePath(QStringLiteral("in.mp4"));
    ASSERT_TRUE(makeFixture(mp4, 30, 1.0));
    FFmpegVideoFrameReader reader;
    CancellationToken cancellation;
    // Cancelled before the export begins, so the result does not depend on how fast the machine
    // is.
    cancellation.cancel();
    EXPECT_THROW(RecordingExporter::exportGIFNow(reader, mp4, out(), 15, cancellation), CancellationError);
    EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("out"))).isEmpty());
    EXPECT_TRUE(QFile::exists(mp4));
}

TEST(GIFExportLeftoversTest, OnlyTheTemporaryFilesOfExportsAreRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Closes the file as it returns, so the bytes are on disk before the clean-up looks at the
    // folder.
    const auto make = [&](const QString& name) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("bytes") == 5);
    };
    // The names that may be removed have the dotted prefix, exactly twelve lower-case hex digits
    // and the ending ".part".
    const QStringList ours { QStringLiteral(".vistel-gif-0123456789ab.part"),
        QStringLiteral(".vistel-gif-ffffffffffff.part") };
    // The first four each break that pattern in one way: no hex digits, something after the
    // ending, no leading dot, and upper-case digits. The other two merely look like unfinished or
    // finished exports.
    const QStringList theirs { QStringLiteral(".vistel-gif-notes.part"),
        QStringLiteral(".vistel-gif-0123456789ab.part.txt"), QStringLiteral("vistel-gif-0123456789ab.part"),
        QStringLiteral(".vistel-gif-0123456789AB.part"), QStringLiteral("film.part"), QStringLiteral("take.gif") };
    for (const QString& name : ours + theirs) {
        make(name);
    }
    // Named like ours but not a file of ours: a link (its target stays) and a folder.
    make(QStringLiteral("target"));
    // The link leads to a regular file, so a check that follows links would take it for one of
    // ours.
    ASSERT_TRUE(QFile::link(
        dir.filePath(QStringLiteral("target")), dir.filePath(QStringLiteral(".vistel-gif-aaaaaaaaaaaa.part"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".vistel-gif-bbbbbbbbbbbb.part")));

    // Returns how many files were removed, here the two in ours.
    EXPECT_EQ(RecordingExporter::removeAbandonedExports(dir.path()), 2);
    // QDir::System also lists links whose target is gone, so the link would still be seen if its
    // target had been deleted by mistake.
    QStringList left
        = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList expected = theirs
        + QStringList { QStringLiteral("target"), QStringLiteral(".vistel-gif-aaaaaaaaaaaa.part"),
              QStringLiteral(".vistel-gif-bbbbbbbbbbbb.part") };
    // The listing and the assembled list come in different orders, so both are sorted before they
    // are compared.
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    // A folder that does not exist counts as having nothing to remove.
    EXPECT_EQ(RecordingExporter::removeAbandonedExports(dir.filePath(QStringLiteral("missing"))), 0);
}

} // namespace
