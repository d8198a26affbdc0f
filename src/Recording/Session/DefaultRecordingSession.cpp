/*
 * Wires a recording session to the platform's services. It first makes the objects the session
 * will point at, then the recipe for engines, then the session's own services, and last ties the
 * life of the first to the session. Several services are callbacks, so settings and devices are
 * looked up when they are needed and not when the session is made.
 */
#include "Recording/Session/DefaultRecordingSession.h"

#include "Recording/Engine/AudioInputDevices.h"
#include "Recording/Engine/RecordingEngine.h"
#include "Recording/Engine/RecordingTemporaryFile.h"
#include "Recording/Session/MicrophonePermission.h"
#include "Recording/Session/RecordingSession.h"
#include "Platform/AudioDevices.h"
#include "Platform/Workspace.h"
#include "Platform/RecordingPlatform.h"
#include "Platform/VideoFrameReader.h"
#include "Utilities/Defaults.h"

namespace DefaultRecordingSession {

namespace {

constexpr int kRecordingFramesPerSecond = 30;

// Owns what the session's services point at, for as long as the session lives.
struct Backing : QObject {
    // Declared first and so destroyed last: permission keeps a plain reference to the devices.
    std::shared_ptr<AudioDevices> devices;
    std::unique_ptr<MicrophonePermission> permission;
    std::unique_ptr<Workspace> workspace;
};

} // namespace

std::unique_ptr<RecordingSession> make(Inputs inputs, QObject* parent)
{
    auto backing = std::make_unique<Backing>();
    backing->devices = RecordingPlatform::makeAudioDevices();
    backing->permission = std::make_unique<AudioDeviceMicrophonePermission>(*backing->devices);
    backing->workspace = WorkspaceFactory::make();

    RecordingEngine::Services engine;
    engine.captureBackend = inputs.captureBackend;
    engine.streams = RecordingPlatform::makeStreams();
    engine.makeWriter = RecordingPlatform::makeWriter;
    engine.audioCapture = RecordingPlatform::makeAudioCapture();
    engine.audioDevices = backing->devices;
    engine.temporaryFolder = [] { return RecordingTemporaryFile::folder(Defaults::recordingSaveDirectory()); };

    RecordingSessionServices services;
    // The services are captured by value, so each call builds a new engine after make has
    // returned.
    services.makeEngine = [engine] { return std::make_unique<RecordingEngine>(kRecordingFramesPerSecond, engine); };
    // The input monitor and ownPresses are plain pointers that nothing here keeps alive; their
    // owner must keep them for as long as the session uses them.
    services.inputMonitor = inputs.inputMonitor;
    services.ownPresses = inputs.ownPresses;
    services.microphonePermission = backing->permission.get();
    services.availableDevices = [devices = backing->devices] { return AudioInputDevices::available(*devices); };
    services.displayID = std::move(inputs.displayID);
    services.interruptedRecordings
        = [] { return RecordingTemporaryFile::abandoned(Defaults::recordingSaveDirectory()); };
    services.showControlsInTray = std::move(inputs.showControlsInTray);
    services.stopShortcutText = std::move(inputs.stopShortcutText);
    services.saving.workspace = backing->workspace.get();
    services.saving.addToHistory = std::move(inputs.addToHistory);
    services.saving.makeFrameReader = VideoFrameReaderFactory::make;

    auto session = std::make_unique<RecordingSession>(std::move(services), parent);
    // QObject deletes children in its base destructor, after the session's own destructor and
    // members are done, so the plain permission and workspace pointers stay valid until then.
    backing.release()->setParent(session.get());
    return session;
}

} // namespace DefaultRecordingSession
