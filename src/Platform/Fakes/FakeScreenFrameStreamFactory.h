#pragma once

#include "Platform/ScreenFrameStream.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

// Grab streams for tests: the test hands frames to the running streams, holds
// starts at a gate, makes starts fail and makes streams stop by themselves.
class FakeScreenFrameStreamFactory final : public ScreenFrameStreamFactory {
public:
    FakeScreenFrameStreamFactory();
    ~FakeScreenFrameStreamFactory() override;

    std::unique_ptr<ScreenFrameStream> makeStream(const ScreenFrameStreamConfiguration& configuration) override;

    void setStartFailure(std::optional<QString> message);
    // A closed gate holds every start until it is opened again.
    void closeStartGate();
    void openStartGate();
    // Starts that have begun, held at the gate or not.
    int startCount() const;

    std::vector<ScreenFrameStreamConfiguration> configurations() const;
    int runningCount() const;
    // Hands the frame to every running stream on the calling thread.
    bool deliverFrame(const QImage& frame, qint64 timeNs);
    // Every running stream reports that it stopped by itself.
    void stopByItself();

private:
    class Stream;
    struct State;
    std::shared_ptr<State> state_;
};
