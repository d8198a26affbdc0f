/*
 * Starts a pulseaudio daemon in a temporary folder, points this process's PULSE_SERVER at its
 * socket and asks pactl until it answers. Only once the test microphone is the default source does
 * the object count as running and start the thread that feeds the pipe. A failure on the way sets
 * error_ and leaves the constructor early. The destructor copes with either state: it ends the
 * thread, then the daemon, then puts PULSE_SERVER back.
 */
#include "support/PulseAudioTestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace TestSupport {

PulseAudioTestServer::PulseAudioTestServer()
{
    // qgetenv gives empty bytes both for an unset variable and for one set to nothing. The flag
    // keeps the two apart for the destructor.
    hadServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
    previousServer_ = qgetenv("PULSE_SERVER");
    const QString dir = runtime_.path();
    const QString socket = dir + QStringLiteral("/native");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir);
    environment.insert(QStringLiteral("HOME"), dir);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir);
    // Every daemon claims the same names on its session bus: one shared by
    // two tests lets only the first start. It needs none.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    daemon_.setProcessEnvironment(environment);
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.setStandardOutputFile(QProcess::nullDevice());
    // Running in the foreground keeps the daemon a direct child that terminate() can reach. -n
    // skips the default startup script, so the modules are those listed here, and the sink has to
    // come before the sine that plays into it.
    daemon_.start(QStringLiteral("pulseaudio"),
        { QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=0"),
            QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket,
            QStringLiteral("--load=module-null-sink sink_name=%1").arg(QLatin1String(sinkName)),
            QStringLiteral("--load=module-sine sink=%1 frequency=440").arg(QLatin1String(sinkName)),
            QStringLiteral("--load=module-pipe-source source_name=%1 file=%2/mic.fifo format=s16le rate=44100 "
                           "channels=1 source_properties='device.description=\"%3\"'")
                .arg(QLatin1String(microphoneName), dir, QLatin1String(microphoneDescription)) });
    if (!daemon_.waitForStarted(10000)) {
        error_ = QStringLiteral("pulseaudio did not start: ") + daemon_.errorString();
        return;
    }
    // Set before the first pactl call, whose process inherits it and so finds this daemon.
    qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(socket));
    // The daemon is ready once it answers.
    QElapsedTimer timer;
    timer.start();
    // The time is checked only after a failed try, and one try may itself take 10 seconds, so the
    // wait can last longer than the limit.
    while (!pactl({ QStringLiteral("info") })) {
        if (timer.elapsed() > 10000 || daemon_.state() != QProcess::Running) {
            error_ = QStringLiteral("pulseaudio did not answer");
            return;
        }
        QThread::msleep(50);
    }
    if (!pactl({ QStringLiteral("set-default-source"), QLatin1String(microphoneName) })) {
        error_ = QStringLiteral("could not choose the test microphone");
        return;
    }
    running_ = true;
    // Started last: the pipe the thread opens is there only once the daemon has loaded its pipe
    // source.
    feeder_ = std::thread([this] { feedMicrophone(); });
}

PulseAudioTestServer::~PulseAudioTestServer()
{
    stopFeeding_ = true;
    // Destroying a thread that is still joinable would end the program. After an early return from
    // the constructor none was started, hence the check.
    if (feeder_.joinable()) {
        feeder_.join();
    }
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    if (hadServer_) {
        qputenv("PULSE_SERVER", previousServer_);
    } else {
        qunsetenv("PULSE_SERVER");
    }
}

std::optional<QString> PulseAudioTestServer::pactl(const QStringList& arguments) const
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A 1 kHz tone at the pace of real time, so the source's clock keeps up with
// the wall clock.
void PulseAudioTestServer::feedMicrophone()
{
    const QByteArray path = QFile::encodeName(runtime_.path() + QStringLiteral("/mic.fifo"));
    // Without O_NONBLOCK the open would wait for a reader, and a full pipe would block the writes
    // and with them the join in the destructor. With no reader the open fails at once and the
    // thread ends.
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    constexpr int rate = 44100;
    // 441 samples at 44100 a second last 10 ms, the step of the loop below.
    constexpr int chunk = 441;
    std::vector<int16_t> samples(chunk);
    qint64 written = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stopFeeding_) {
        for (int i = 0; i < chunk; ++i) {
            // The phase counts from the first sample of all, so the tone runs on without a jump
            // between chunks.
            samples[size_t(i)] = int16_t(8000 * std::sin(2 * M_PI * 1000 * double(written + i) / rate));
        }
        // A full pipe (nobody recording) drops the chunk.
        [[maybe_unused]] const ssize_t result = ::write(fd, samples.data(), samples.size() * sizeof(int16_t));
        written += chunk;
        // Each deadline follows from the one before, not from the present time, so late wake-ups
        // do not add up.
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    ::close(fd);
}

} // namespace TestSupport
