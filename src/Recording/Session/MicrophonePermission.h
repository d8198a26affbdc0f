#pragma once

#include <QObject>

#include <functional>

class AudioDevices;

// Whether recording may use a microphone. Linux asks no permission: access
// counts as granted when the sound server offers an input, denied otherwise.
class MicrophonePermission {
public:
    enum class Status { granted, denied, undetermined };

    virtual ~MicrophonePermission() = default;
    virtual Status status() = 0;
    // Asks; the answer (true: granted) reaches the completion on the main
    // thread while the context lives.
    virtual void request(QObject* context, std::function<void(bool granted)> completion) = 0;
};

class AudioDeviceMicrophonePermission final : public MicrophonePermission {
public:
    explicit AudioDeviceMicrophonePermission(AudioDevices& devices);

    Status status() override;
    void request(QObject* context, std::function<void(bool granted)> completion) override;

private:
    AudioDevices& devices_;
};
