// Records the top-left 320 x 240 of the display into the recording folder of
// the environment ($XDG_CACHE_HOME). Prints "progress N" every second and,
// when the recording ends, "ended <path or -> <error or ->". Stops by itself
// after the seconds given as its argument, if any.
#include "Platform/FFmpeg/FFmpegVideoWriter.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "Platform/X11/X11ScreenFrameStreamFactory.h"
#include "Recording/Engine/RecordingEngine.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    RecordingEngine::Services services;
    services.captureBackend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
    services.streams = std::make_shared<X11ScreenFrameStreamFactory>();
    services.makeWriter = [] { return std::make_unique<FFmpegVideoWriter>(); };
    const auto displays = services.captureBackend->shareableContent({}).displays;
    if (displays.empty()) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const QRectF bounds = displays.front().bounds;
    RecordingEngine engine(30, services);
    engine.onProgress = [](int seconds) {
        std::printf("progress %d\n", seconds);
        std::fflush(stdout);
    };
    engine.onCompletion = [](const std::optional<QString>& path, const std::optional<RecordingError>& error) {
        std::printf("ended %s %s\n", path ? qPrintable(*path) : "-", error ? qPrintable(error->message()) : "-");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    };
    const RecordingScreen screen { displays.front().displayID, QRectF(0, 0, bounds.width(), bounds.height()), 1.0 };
    engine.startRecording(QRectF(0, bounds.height() - 240, 320, 240), screen, {}, {});
    if (argc > 1) {
        QTimer::singleShot(int(QByteArray(argv[1]).toDouble() * 1000), &engine, [&engine] { engine.stopRecording(); });
    }
    return app.exec();
}
