/*
 * Compares the recording engine with the ffmpeg program's own X11 grab, on the same region size,
 * x264 preset and length, by frame rate and processor time. The program starts a second copy of
 * itself that keeps the screen moving, and waits for that copy's first output before any benchmark
 * runs. Both benchmarks take width, height and an index into the shared preset table as arguments.
 * The engine's processor time is read from this process, ffmpeg's from finished child processes,
 * so the animation's work enters neither.
 */
#include "Platform/FFmpeg/FFmpegVideoWriter.h"
#include "Platform/ScreenCaptureError.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "Platform/X11/X11ScreenFrameStreamFactory.h"
#include "Recording/Engine/RecordingEngine.h"
#include "Recording/Engine/VideoEncodingSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <thread>

namespace {

const char* const presets[] = { "superfast", "veryfast", "faster" };

// Length of one recording; an unset, non-numeric, zero or negative variable gives 30.
int seconds()
{
    const int value = qEnvironmentVariableIntValue("VISTEL_RECORDING_BENCH_SECONDS");
    return value > 0 ? value : 30;
}

// User plus system time. With RUSAGE_CHILDREN the system counts only children that have ended and
// been waited for, so a reading taken while ffmpeg still runs would miss its work.
double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto toSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// A separate process keeps the screen moving (so its work is not counted as
// ours): a noise field scrolls through the middle of the region at 60 Hz.
int animate(int width, int height)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for rather
    // than tested as null.
    if (xcb_connection_has_error(c)) {
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // The values must follow the order of the mask bits, back pixel before override-redirect. The
    // latter keeps a window manager from moving or framing the window.
    const uint32_t values[] = { 0x303030, 1 };
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, uint16_t(width), uint16_t(height), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    const int fieldWidth = width / 2;
    const int fieldHeight = height / 2;
    const xcb_pixmap_t noise = xcb_generate_id(c);
    // The pixmap is twice as wide as the field so that a full field can be copied from any offset.
    // For a 3840 wide screen the field is 1920 and the largest offset 1912, so the copy ends at
    // 3832, inside the 3840.
    xcb_create_pixmap(c, screen->root_depth, noise, window, uint16_t(fieldWidth * 2), uint16_t(fieldHeight));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    // The fixed seed gives every run the same picture, which keeps the encoder's load comparable.
    std::mt19937 random(7);
    std::vector<uint32_t> row(size_t(fieldWidth) * 2 * 8);
    // Uploading in strips of eight rows keeps each request small: 3840 pixels by 8 rows by 4 bytes
    // is 122,880 bytes.
    for (int y = 0; y < fieldHeight; y += 8) {
        for (auto& pixel : row) {
            // Blocks of colour with some grain, like text and pictures.
            pixel = (random() % 4 == 0) ? random() & 0xffffff : 0xe0e0e0;
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, noise, gc, uint16_t(fieldWidth * 2), 8, 0, int16_t(y), 0,
            screen->root_depth, uint32_t(row.size() * 4), reinterpret_cast<const uint8_t*>(row.data()));
    }
    xcb_flush(c);
    // The parent waits for this output. Standard output to a pipe is buffered, so without the
    // flush the parent would time out.
    std::printf("ready\n");
    std::fflush(stdout);
    auto next = std::chrono::steady_clock::now();
    for (int frame = 0; !xcb_connection_has_error(c); ++frame) {
        const int offset = (frame * 8) % fieldWidth;
        xcb_copy_area(c, noise, window, gc, int16_t(offset), 0, int16_t(width / 4), int16_t(height / 4),
            uint16_t(fieldWidth), uint16_t(fieldHeight));
        xcb_flush(c);
        // Deadlines advance from the previous deadline, not from the current time, so drawing time
        // does not add up as drift: after 3 ms of work the sleep is about 13.7 ms.
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    return 0;
}

void recordRegion(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const char* preset = presets[state.range(2)];
    QTemporaryDir folder;
    RecordingEngine::Services services;
    services.captureBackend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
    services.streams = std::make_shared<X11ScreenFrameStreamFactory>();
    services.makeWriter = [preset] {
        FFmpegVideoWriter::Options options;
        options.preset = preset;
        return std::make_unique<FFmpegVideoWriter>(options);
    };
    services.temporaryFolder = [&folder] { return std::optional<QString>(folder.path()); };
    std::vector<CaptureDisplay> displays;
    try {
        displays = services.captureBackend->shareableContent({}).displays;
    } catch (const ScreenCaptureError& error) {
        state.SkipWithError(error.what());
        return;
    }
    // The empty check comes first because front() needs an element.
    if (displays.empty() || displays.front().bounds.width() < width || displays.front().bounds.height() < height) {
        state.SkipWithError("the screen is smaller than the region (VISTEL_XVFB_SCREEN=3840x2160x24)");
        return;
    }
    const QRectF bounds = displays.front().bounds;
    for (auto _ : state) {
        RecordingEngine engine(60, services);
        bool done = false;
        std::optional<QString> failure;
        QEventLoop loop;
        engine.onCompletion = [&](const std::optional<QString>&, const std::optional<RecordingError>& error) {
            done = true;
            if (error) {
                failure = error->message();
            }
            loop.quit();
        };
        // Progress can be reported more than once past the limit, so stopRecording may be called
        // again before completion arrives.
        engine.onProgress = [&](int elapsed) {
            if (elapsed >= seconds()) {
                engine.stopRecording();
            }
        };
        // Both clocks start before the recording does and are read after completion, so starting
        // up and finishing the file count too.
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer wall;
        wall.start();
        // The region lies at the far end of the y axis: 1080 rows on a 2160 high screen give y =
        // 1080, and a full-height region gives 0.
        engine.startRecording(QRectF(0, bounds.height() - height, width, height),
            RecordingScreen { displays.front().displayID, QRectF(0, 0, bounds.width(), bounds.height()), 1.0 }, {}, {});
        // Completion may arrive during startRecording, for example on an early failure. A quit
        // sent before exec has no effect, so entering the loop then would wait forever.
        if (!done) {
            loop.exec();
        }
        const double elapsed = double(wall.elapsed()) / 1000.0;
        if (failure) {
            state.SkipWithError(failure->toUtf8().constData());
            return;
        }
        state.SetIterationTime(elapsed);
        // Divides by the requested length, not the wall time, so start and finish do not lower the
        // rate: 1800 frames at 30 seconds are 60, even if the whole took 31.
        state.counters["fps"] = double(engine.writtenFrameCount()) / seconds();
        state.counters["dropped"] = double(engine.droppedFrameCount());
        // Relative to one core, so several busy threads exceed 100: 45 processor seconds over 30
        // seconds are 150.
        state.counters["cpu_percent"] = 100.0 * (cpuSeconds(RUSAGE_SELF) - cpuBefore) / elapsed;
    }
    state.SetLabel(preset);
}

void ffmpegX11Grab(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const char* preset = presets[state.range(2)];
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("ffmpeg.mp4"));
    const QString display = qEnvironmentVariable("DISPLAY");
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer wall;
        wall.start();
        QProcess ffmpeg;
        // Grabs from the screen's top left corner; a DISPLAY of ":99" becomes the input ":99+0,0".
        // The bit rate comes from the program's own VideoEncodingSettings.
        ffmpeg.start(QStringLiteral("ffmpeg"),
            { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-framerate"),
                QStringLiteral("60"), QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(width).arg(height),
                QStringLiteral("-i"), display + QStringLiteral("+0,0"), QStringLiteral("-t"),
                QString::number(seconds()), QStringLiteral("-vf"), QStringLiteral("scale=out_color_matrix=bt709"),
                QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                QString::fromLatin1(preset), QStringLiteral("-profile:v"), QStringLiteral("high"),
                QStringLiteral("-coder"), QStringLiteral("cabac"), QStringLiteral("-b:v"),
                QString::number(VideoEncodingSettings::bitRate(width, height, 60)), QStringLiteral("-g"),
                QStringLiteral("60"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                QStringLiteral("-color_primaries"), QStringLiteral("bt709"), QStringLiteral("-color_trc"),
                QStringLiteral("bt709"), QStringLiteral("-colorspace"), QStringLiteral("bt709"), output });
        // Allows four times the recording length plus 30 seconds, 150 seconds by default. Waiting
        // also reaps the process, which the children's processor time below depends on.
        if (!ffmpeg.waitForFinished(seconds() * 4000 + 30000) || ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const double elapsed = double(wall.elapsed()) / 1000.0;
        state.SetIterationTime(elapsed);
        state.counters["cpu_percent"] = 100.0 * (cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / elapsed;
        // Started after the processor time is read, so the probe's work is left out. It counts the
        // video packets in the file; if it prints nothing, the rate becomes 0.
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
                QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), output });
        probe.waitForFinished(60000);
        state.counters["fps"] = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble() / seconds();
    }
    state.SetLabel(preset);
}

void regions(benchmark::internal::Benchmark* benchmark)
{
    for (int preset = 0; preset < int(std::size(presets)); ++preset) {
        benchmark->Args({ 1920, 1080, preset });
        benchmark->Args({ 3840, 2160, preset });
    }
    // One iteration already lasts the whole recording. Manual time means each iteration has to
    // report its own through SetIterationTime.
    benchmark->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

} // namespace

BENCHMARK(recordRegion)->Apply(regions);
BENCHMARK(ffmpegX11Grab)->Apply(regions);

int main(int argc, char** argv)
{
    // The animating copy branches off before any Qt object exists and before the benchmark library
    // sees the arguments.
    if (argc == 4 && std::string(argv[1]) == "--animate") {
        return animate(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(probe)) {
        std::fprintf(stderr, "recording_bench: no X server; run it under scripts/xvfb\n");
        return 1;
    }
    // The screen data belongs to the connection, so its size is read before the disconnect below.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(probe)).data;
    QProcess animator;
    animator.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--animate"), QString::number(screen->width_in_pixels),
            QString::number(screen->height_in_pixels) });
    xcb_disconnect(probe);
    // Readable output means the noise field has been sent and the animation is about to start.
    if (!animator.waitForStarted(5000) || !animator.waitForReadyRead(10000)) {
        std::fprintf(stderr, "recording_bench: the animation did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The animation loops until its X connection fails, so it has to be killed.
    animator.kill();
    animator.waitForFinished(5000);
    return 0;
}
