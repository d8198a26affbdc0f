/*
 * Runs the whole recording engine against an X server and a PulseAudio server of the test's own,
 * then examines the finished file with ffmpeg and a probe. The fixture draws the scene and builds
 * an engine from the real capture, audio and writer classes. The engine's callbacks write into the
 * fixture's fields, and the recording helper waits on those fields to decide when to stop and when
 * the file is done. The tests read the file's path only after that.
 */
#include "Platform/FFmpeg/FFmpegVideoWriter.h"
#include "Platform/PulseAudio/PulseAudioCapture.h"
#include "Platform/PulseAudio/PulseAudioDevices.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "Platform/X11/X11ScreenFrameStreamFactory.h"
#include "Recording/Engine/RecordingEngine.h"
#include "support/MediaProbe.h"
#include "support/PulseAudioTestServer.h"
#include "support/TestSupport.h"
#include "support/x11/X11TestServer.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TestSupport::PulseAudioTestServer;

// The loudest level of one stream of the file, in dB (0 is full scale).
std::optional<double> maxVolume(const QString& path, int stream)
{
    // The volumedetect filter reports through ffmpeg's log on standard error, at the info level,
    // so the log level is left at its default here; the null output throws the sound away.
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-i"), path, QStringLiteral("-map"),
            QStringLiteral("0:%1").arg(stream), QStringLiteral("-af"), QStringLiteral("volumedetect"),
            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-") });
    // Also false when ffmpeg could not be started, so a missing tool gives no level rather than a
    // wrong one.
    if (!process.waitForFinished(60000)) {
        return std::nullopt;
    }
    // A line such as "max_volume: -18.1 dB" gives -18.1. If the stream does not exist there is no
    // such line, and the result is empty.
    const auto match = QRegularExpression(QStringLiteral("max_volume: (-?[0-9.]+) dB"))
                           .match(QString::fromUtf8(process.readAllStandardError()));
    return match.hasMatch() ? std::optional<double>(match.captured(1).toDouble()) : std::nullopt;
}

// GoogleTest builds a new fixture for each test, so the progress list and the completion state
// start out fresh every time.
class RealRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isConnected());
        ASSERT_TRUE(pulse.isRunning()) << pulse.error().toStdString();
        ASSERT_TRUE(runtime.isValid() && cache.isValid());
        // Set before an engine exists, so that its files land in folders that vanish with the
        // fixture.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        x.warpPointer(3000, 1000);
        // A green field with a red square moving across it.
        x.createWindow(QRect(100, 100, 320, 240), 0x20c040);
        // Created after the field, so that it is stacked above it; the handle is kept for moving
        // the square during the recording.
        mover = x.createWindow(QRect(110, 110, 40, 40), 0xff0000);
        x.sync();
    }
    void TearDown() override
    {
        // The folders are deleted with the fixture, so the variables must not go on naming them in
        // later tests.
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
    }

    std::unique_ptr<RecordingEngine> makeEngine()
    {
        RecordingEngine::Services services;
        services.captureBackend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
        services.streams = std::make_shared<X11ScreenFrameStreamFactory>();
        // A function rather than an object, so each call hands the engine a new writer.
        services.makeWriter = [] { return std::make_unique<FFmpegVideoWriter>(); };
        services.audioCapture = std::make_shared<PulseAudioCapture>();
        services.audioDevices = std::make_shared<PulseAudioDevices>();
        // The recording helper reads the display's bounds and ID, so it has to call this method
        // first. At least one display must be reported, as front() on an empty list is undefined.
        display = services.captureBackend->shareableContent({}).displays.front();
        auto engine = std::make_unique<RecordingEngine>(30, services);
        // The callbacks hold a pointer to the fixture, so the engine must not outlive it; the
        // recording helper keeps its engine in a local variable.
        engine->onProgress = [this](int seconds) { progress.push_back(seconds); };
        engine->onCompletion = [this](const std::optional<QString>& path, const std::optional<RecordingError>& error) {
            completed = true;
            result = path;
            if (error) {
                failure = error->message();
            }
        };
        return engine;
    }

    // Records the field for about four seconds while the square moves: the
    // sink's monitor can take a second or two to deliver its first sound.
    void record(const RecordingAudioOptions& options)
    {
        auto engine = makeEngine();
        const QRectF bounds = display.bounds;
        // y-up global coordinates of root (100, 100, 320, 240).
        const RecordingScreen screen { display.displayID, QRectF(0, 0, bounds.width(), bounds.height()), 1.0 };
        // The field ends 340 rows below the top of the screen, so its lower edge in y-up
        // coordinates is the screen height minus 340: 740 on a screen 1080 high.
        engine->startRecording(QRectF(100, bounds.height() - 100 - 240, 320, 240), screen, {}, options);
        QTimer move;
        int step = 0;
        QObject::connect(&move, &QTimer::timeout, [&] {
            // The left edge runs from 110 to at most 369, so the square, 40 wide, ends by 409 and
            // stays inside the field, which ends at 420. Its rows stay 110 to 149.
            const uint32_t position[] = { uint32_t(110 + (step++ * 7) % 260), 110 };
            xcb_configure_window(x.connection(), mover, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
            x.sync();
        });
        move.start(30);
        // Progress starts at 0, so the fifth report comes at about four seconds. Watching for
        // completion as well ends the wait early if the recording fails.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return progress.size() >= 5 || completed; }));
        engine->stopRecording();
        // Stopping does not yield the file by itself: the path arrives through the completion
        // callback, which gets up to 30 seconds.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return completed; }, 30000));
        ASSERT_TRUE(result) << failure.toStdString();
    }

    TestSupport::X11TestServer x;
    PulseAudioTestServer pulse;
    QTemporaryDir runtime;
    QTemporaryDir cache;
    xcb_window_t mover = 0;
    // Filled in when an engine is made.
    CaptureDisplay display;
    std::vector<int> progress;
    bool completed = false;
    // Stays empty when the engine completes without a file; the failure text then tells why, if an
    // error came along.
    std::optional<QString> result;
    QString failure;
};

TEST_F(RealRecordingTest, WritesTaggedH264AndBothAudioTracksFromTheScreenAndPulseAudio)
{
    record({ true, true, QLatin1String(PulseAudioTestServer::microphoneName) });
    const QString path = *result;
    // On disk in the cache folder, not in the memory-backed runtime folder.
    EXPECT_TRUE(path.startsWith(cache.path() + QStringLiteral("/vistel/recordings/vistel-recording-")))
        << path.toStdString();
    EXPECT_EQ(progress.front(), 0);

    const QJsonArray streams = MediaProbe::probe(path).value(QStringLiteral("streams")).toArray();
    // The order is fixed: video first, then system audio, then the microphone. The indexes used
    // below rely on it.
    ASSERT_EQ(streams.size(), 3);
    const QJsonObject video = streams[0].toObject();
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(video.value(QStringLiteral("profile")).toString(), QStringLiteral("High"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 240);
    EXPECT_EQ(video.value(QStringLiteral("color_primaries")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(video.value(QStringLiteral("color_transfer")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(video.value(QStringLiteral("color_space")).toString(), QStringLiteral("bt709"));
    // The probe gives the rate as a fraction such as "30/1". An unknown rate of "0/0" divides to
    // NaN, which fails the comparison below.
    const QStringList rate = video.value(QStringLiteral("avg_frame_rate")).toString().split(QLatin1Char('/'));
    ASSERT_EQ(rate.size(), 2);
    EXPECT_LE(rate[0].toDouble() / rate[1].toDouble(), 30.5);
    // Four seconds at 30 frames per second would be about 120 frames; the low limit leaves room
    // for a slow machine. A failed count becomes 0 and fails too.
    EXPECT_GE(MediaProbe::decodedVideoFrames(path).value_or(0), 30);
    for (int i : { 1, 2 }) {
        const QJsonObject audio = streams[i].toObject();
        EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
        EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("44100"));
        EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), i == 1 ? 2 : 1);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // x264 writes its settings as text into the stream, so CABAC coding can be confirmed by
    // searching the raw bytes.
    EXPECT_TRUE(file.readAll().contains("cabac=1"));

    // The field's green comes back within the tolerance of 4:2:0 and the
    // studio range, below the square's lane.
    const auto green = MediaProbe::pixel(path, 1.0, QPoint(160, 200));
    ASSERT_TRUE(green);
    // Video point (160, 200) is root point (260, 300), well under the square's rows, so the
    // square's position at that moment does not matter. A tolerance of 8 lets green, 192, come
    // back as 184 to 200.
    EXPECT_NEAR(green->red(), 0x20, 8);
    EXPECT_NEAR(green->green(), 0xc0, 8);
    EXPECT_NEAR(green->blue(), 0x40, 8);

    // The sink's tone and the fed microphone tone are both heard.
    const auto system = maxVolume(path, 1);
    const auto microphone = maxVolume(path, 2);
    ASSERT_TRUE(system && microphone);
    // A silent track would measure far below this level, so passing it means that sound really
    // arrived.
    EXPECT_GT(*system, -30.0);
    EXPECT_GT(*microphone, -30.0);
}

TEST_F(RealRecordingTest, BothAudioTracksExistWithBothOptionsOff)
{
    // The track layout must not depend on the options: a reader of the file finds the same stream
    // at the same index either way.
    record({});
    const QJsonArray streams = MediaProbe::probe(*result).value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(streams.size(), 3);
    EXPECT_EQ(streams[1].toObject().value(QStringLiteral("channels")).toInt(), 2);
    EXPECT_EQ(streams[2].toObject().value(QStringLiteral("channels")).toInt(), 1);
    EXPECT_EQ(streams[2].toObject().value(QStringLiteral("sample_rate")).toString(), QStringLiteral("44100"));
}

} // namespace
