#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

namespace TestSupport {

// A private PulseAudio daemon for the life of the object, never the user's
// own: a null sink playing a tone (its monitor is the system audio), and a
// pipe source fed a tone from a thread, which is the default input. The
// process's PULSE_SERVER points at it meanwhile.
class PulseAudioTestServer {
public:
    static constexpr const char* sinkName = "vistel_test_sink";
    static constexpr const char* microphoneName = "vistel_test_mic";
    static constexpr const char* microphoneDescription = "Vistel test microphone";

    PulseAudioTestServer();
    ~PulseAudioTestServer();
    PulseAudioTestServer(const PulseAudioTestServer&) = delete;
    PulseAudioTestServer& operator=(const PulseAudioTestServer&) = delete;

    bool isRunning() const { return running_; }
    QString error() const { return error_; }
    // Runs pactl against the server; its standard output, or none on failure.
    std::optional<QString> pactl(const QStringList& arguments) const;

private:
    void feedMicrophone();

    QTemporaryDir runtime_;
    QProcess daemon_;
    QByteArray previousServer_;
    bool hadServer_ = false;
    bool running_ = false;
    QString error_;
    std::atomic<bool> stopFeeding_ { false };
    std::thread feeder_;
};

} // namespace TestSupport
