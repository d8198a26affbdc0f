#pragma once

#include "Platform/Fakes/FakeAudioCapture.h"
#include "Platform/Fakes/FakeAudioDevices.h"
#include "Platform/Fakes/FakeCaptureBackend.h"
#include "Platform/Fakes/FakeScreenFrameStreamFactory.h"
#include "Platform/Fakes/FakeVideoWriter.h"
#include "Recording/Engine/RecordingEngine.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds the writer's first append until released: the recording queue stays
// busy with it, and whatever is handed over meanwhile waits on the queue.
class FirstAppendHold {
public:
    // For FakeVideoWriter::Behaviour::beforeAppend.
    std::function<void()> hook() const
    {
        return [state = state_] {
            std::unique_lock lock(state->mutex);
            if (state->reached) {
                return;
            }
            state->reached = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->released; });
        };
    }
    // Waits, without running the event loop, until the first append is held.
    bool waitUntilHeld() const
    {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::seconds(30), [&] { return state_->reached; });
    }
    void release() const
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// An engine on fakes with a clock the test moves: frames and samples carry
// times the test chooses, and the progress timer ticks every 20 ms.
class RecordingEngineFixture : public ::testing::Test {
public:
    // A held append would keep the engine's queue from ever draining.
    ~RecordingEngineFixture() override { appendHold.release(); }

    static constexpr qint64 second = 1000000000;
    static constexpr qint64 frameTime = second / 30;
    using Kind = AudioCaptureSource::Kind;

    struct Completion {
        std::optional<QString> path;
        std::optional<RecordingError> error;
    };

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ShareableContent content;
        content.displays = { { 7, QRectF(0, 0, 1920, 1080), QStringLiteral("primary"), true },
            { 8, QRectF(1920, 0, 1920, 1080), QStringLiteral("second"), false } };
        content.windows = { { 42, QRectF(0, 0, 10, 10), true } };
        backend->setContent(content);
        devices->setDevices({ { 3, QStringLiteral("usb-mic"), QStringLiteral("USB microphone") },
            { 5, QStringLiteral("desk-mic"), QStringLiteral("Desk microphone") } });
    }

    // The fakes, the test's clock and a 20 ms progress tick.
    RecordingEngine::Services services()
    {
        RecordingEngine::Services services;
        services.captureBackend = backend;
        services.streams = streams;
        services.makeWriter = [this] { return std::make_unique<FakeVideoWriter>(log, behaviour); };
        services.audioCapture = audio;
        services.audioDevices = devices;
        services.temporaryFolder = [this] { return std::optional<QString>(folder.path()); };
        services.clock = [this] { return clockNs.load(); };
        services.progressIntervalMs = 20;
        return services;
    }

    RecordingEngine& engine(int fps = 30)
    {
        if (!engine_) {
            engine_ = std::make_unique<RecordingEngine>(fps, services());
            engine_->onCompletion
                = [this](const std::optional<QString>& path, const std::optional<RecordingError>& error) {
                      completions.push_back({ path, error });
                  };
            engine_->onProgress = [this](int seconds) { progress.push_back(seconds); };
            engine_->onPauseChanged = [this](bool paused) { pauseChanges.push_back(paused); };
            engine_->onMicrophoneCaptureFailed = [this] { ++microphoneFailures; };
            engine_->onSystemAudioConfigurationFailed
                = [this](bool inEffect) { systemAudioFailures.push_back(inEffect); };
        }
        return *engine_;
    }

    // Call before the start: the writer's first append waits for appendHold.
    void holdFirstAppend() { behaviour.beforeAppend = appendHold.hook(); }

    // Starts on display 7 and waits until the grab runs and progress 0 came.
    bool start(const RecordingAudioOptions& options = {}, QRectF rect = QRectF(100, 80, 640, 360))
    {
        engine().startRecording(rect, screen, { 42, 43 }, options);
        return TestSupport::waitUntil([&] { return streams->runningCount() == 1 && !progress.empty(); });
    }

    // A frame grabbed at the current clock time, then the clock moves on.
    void deliverFrame()
    {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::blue);
        streams->deliverFrame(image, clockNs);
        clockNs += frameTime;
    }
    // The same, waiting until it is written: the grab drops frames that find
    // the encoder's queue full.
    void frame()
    {
        const size_t before = written().videoTimesNs.size();
        deliverFrame();
        EXPECT_TRUE(waitForFrames(before + 1));
    }
    bool waitForFrames(size_t count)
    {
        return TestSupport::waitUntil([&] { return written().videoTimesNs.size() >= count; });
    }
    bool waitForCompletion()
    {
        return TestSupport::waitUntil([&] { return !completions.empty(); });
    }
    FakeVideoWriter::Record written() { return log->snapshot(); }
    QStringList filesLeft() { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    static AudioSampleBuffer sound(int channels, int frames, int16_t value = 500)
    {
        AudioSampleBuffer b;
        b.sampleRate = 44100;
        b.channelCount = channels;
        b.data.resize(qsizetype(frames) * channels * 2);
        auto* s = reinterpret_cast<int16_t*>(b.data.data());
        std::fill(s, s + frames * channels, value);
        return b;
    }

    QTemporaryDir folder;
    std::atomic<qint64> clockNs { 1000 * second };
    RecordingScreen screen { 7, QRectF(0, 0, 1920, 1080), 1.0 };
    std::shared_ptr<FakeCaptureBackend> backend = std::make_shared<FakeCaptureBackend>();
    std::shared_ptr<FakeScreenFrameStreamFactory> streams = std::make_shared<FakeScreenFrameStreamFactory>();
    std::shared_ptr<FakeAudioCapture> audio = std::make_shared<FakeAudioCapture>();
    std::shared_ptr<FakeAudioDevices> devices = std::make_shared<FakeAudioDevices>();
    std::shared_ptr<FakeVideoWriter::Log> log = std::make_shared<FakeVideoWriter::Log>();
    FakeVideoWriter::Behaviour behaviour;
    FirstAppendHold appendHold;

    std::vector<Completion> completions;
    std::vector<int> progress;
    std::vector<bool> pauseChanges;
    std::vector<bool> systemAudioFailures;
    int microphoneFailures = 0;

private:
    std::unique_ptr<RecordingEngine> engine_;
};

// A further, independent engine inside one test, for tables of cases.
class RecordingEngineScenario final : public RecordingEngineFixture {
public:
    RecordingEngineScenario() { SetUp(); }
    void TestBody() override { }
};
