/*
 * Measures how long turning a screen recording into a GIF takes, how large the GIF gets and how
 * much memory is used, for the program's own exporter and for an ffmpeg palette command. Both
 * benchmarks take an index into the same table of recordings and ask for the MP4, which ffmpeg
 * generates on first use into a shared temporary folder, outside the timed region. Each then times
 * one conversion itself and hands the seconds to the benchmark library. Time and size are scaled
 * to one recorded minute, so runs with different recording lengths can be compared.
 */
#include "Platform/FFmpeg/FFmpegVideoFrameReader.h"
#include "Recording/Engine/RecordingExporter.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

int recordedSeconds()
{
    // An unset or non-numeric variable reads as 0, so it gets the default of 20, as negative
    // values do.
    const int value = qEnvironmentVariableIntValue("VISTEL_GIF_BENCH_SECONDS");
    return value > 0 ? value : 20;
}

// Two recordings of a 1920x1080 screen at 30 frames per second: a window
// playing video over a still desktop, and motion over the whole screen.
struct Recording {
    const char* name;
    QString source;
};

QString desktopSource()
{
    // The gradient moves so slowly that the desktop is practically still. The 800x450 window
    // drifts with x from 100 to 500 and y from 170 to 330, so it stays inside the screen and at
    // times covers part of the light box that starts at x=1200.
    return QStringLiteral(
        "gradients=s=1920x1080:r=30:c0=0x3b4f6b:c1=0xd9dee6:speed=0.00001,"
        "drawbox=x=1200:y=120:w=600:h=800:c=0xf4f4f4:t=fill,drawbox=x=1200:y=120:w=600:h=36:c=0xc8ccd2:t=fill[desk];"
        "testsrc2=s=800x450:r=30[win];"
        "[desk][win]overlay=x='300+200*sin(t/2)':y='250+80*cos(t/3)'[out0]");
}

QString fullMotionSource()
{
    return QStringLiteral("testsrc2=s=1920x1080:r=30");
}

QString fixture(const QTemporaryDir& dir, const Recording& recording)
{
    const QString path = dir.filePath(QString::fromLatin1(recording.name) + QStringLiteral(".mp4"));
    // The second benchmark finds the file the first one made, so both convert the same recording.
    if (QFileInfo::exists(path)) {
        return path;
    }
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), recording.source, QStringLiteral("-t"), QString::number(recordedSeconds()),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path });
    // -1 turns off the default 30 second limit, which a long recording could exceed.
    ffmpeg.waitForFinished(-1);
    return ffmpeg.exitCode() == 0 ? path : QString();
}

double peakMegabytes(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    // Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so a later reading
    // in the same process also covers everything that ran before it.
    return double(usage.ru_maxrss) / 1024.0;
}

void report(benchmark::State& state, double seconds, const QString& gif)
{
    // With 20 recorded seconds the factor is 3: an export of 4 s is reported as 12 s per recorded
    // minute.
    const double perMinute = 60.0 / recordedSeconds();
    state.counters["s_per_recorded_min"] = seconds * perMinute;
    state.counters["MB_per_recorded_min"] = double(QFileInfo(gif).size()) / 1e6 * perMinute;
}

// The benchmark argument indexes this table, so its length must agree with the DenseRange of both
// registrations.
const Recording kRecordings[] = {
    { "desktop", desktopSource() },
    { "fullmotion", fullMotionSource() },
};

// VISTEL_GIF_BENCH_KEEP=1 keeps the recordings and GIFs to look at.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIntValue("VISTEL_GIF_BENCH_KEEP") == 0);
    return dir;
}

void vistelExport(benchmark::State& state)
{
    const Recording& recording = kRecordings[state.range(0)];
    const QString mp4 = fixture(folder(), recording);
    if (mp4.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    const QString gif = folder().filePath(QString::fromLatin1(recording.name) + QStringLiteral("-vistel.gif"));
    for (auto _ : state) {
        // Without this, a failed export would report the size of an earlier GIF.
        QFile::remove(gif);
        FFmpegVideoFrameReader reader;
        const auto start = std::chrono::steady_clock::now();
        RecordingExporter::exportGIFNow(reader, mp4, gif, 15);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        report(state, elapsed.count(), gif);
    }
    state.counters["peak_MB"] = peakMegabytes(RUSAGE_SELF);
    state.SetLabel(recording.name);
}

void ffmpegPaletteGIF(benchmark::State& state)
{
    const Recording& recording = kRecordings[state.range(0)];
    const QString mp4 = fixture(folder(), recording);
    if (mp4.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    const QString gif = folder().filePath(QString::fromLatin1(recording.name) + QStringLiteral("-ffmpeg.gif"));
    double peak = 0;
    for (auto _ : state) {
        // /usr/bin/time tells the peak memory of ffmpeg alone.
        QProcess ffmpeg;
        const auto start = std::chrono::steady_clock::now();
        ffmpeg.start(QStringLiteral("/usr/bin/time"),
            { QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("ffmpeg"), QStringLiteral("-v"),
                QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), mp4,
                QStringLiteral("-filter_complex"),
                QStringLiteral("fps=15,split[a][b];[a]palettegen[p];[b][p]paletteuse"), gif });
        ffmpeg.waitForFinished(-1);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        // time writes its figure after ffmpeg has ended, so it is the last line even if ffmpeg
        // printed errors first; trimming drops the final newline, which would otherwise leave an
        // empty last line.
        const QStringList lines = QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed().split(QLatin1Char('\n'));
        // %M is in KiB: 51200 becomes 50.
        peak = lines.isEmpty() ? 0 : lines.last().toDouble() / 1024.0;
        report(state, elapsed.count(), gif);
    }
    state.counters["peak_MB"] = peak;
    state.SetLabel(recording.name);
}

// UseManualTime makes the library use the seconds passed to SetIterationTime, so every iteration
// must set them.
BENCHMARK(vistelExport)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(ffmpegPaletteGIF)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    std::printf("cores: %d\n", QThread::idealThreadCount());
    // Takes the library's own flags out of argv, and has to come before the run for filters and
    // output options to apply.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
