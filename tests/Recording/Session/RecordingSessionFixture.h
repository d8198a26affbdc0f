/*
 * Sets up a recording session on fakes, so that a test decides when frames arrive, when time
 * passes and how a permission request is answered. SetUp moves HOME to a temporary folder, fills
 * the session's services with callbacks that record into the fixture's members, and then creates
 * the session. TearDown destroys the session first, while those members still exist. A scenario
 * class allows the same set-up to run several times within one test.
 */
#pragma once

#include "Recording/Engine/AudioInputDevices.h"
#include "Recording/Engine/RecordingTemporaryFile.h"
#include "support/recording/RecordingEngineFixture.h"
#include "Recording/Session/MicrophonePermission.h"
#include "Recording/Session/RecordingSession.h"
#include "Platform/Fakes/FakeGlobalInputMonitor.h"
#include "Platform/Fakes/FakeWorkspace.h"
#include "Utilities/Defaults.h"

#include <QGuiApplication>
#include <QScreen>

// A microphone permission the test sets; requests answer with `answer`.
class FakeMicrophonePermission final : public MicrophonePermission {
public:
    Status status() override { return current; }
    // Gives no answer itself: the completion is parked in `pending` until the test calls it with
    // true or false. A further request replaces the one that was waiting.
    void request(QObject* context, std::function<void(bool)> completion) override
    {
        ++requests;
        // The QPointer turns null when the context object is destroyed, so an answer that comes
        // too late is dropped and does not call into an object that is gone.
        pending = [context = QPointer<QObject>(context), completion](bool granted) {
            if (context) {
                completion(granted);
            }
        };
    }

    Status current = Status::granted;
    int requests = 0;
    std::function<void(bool)> pending;
};

// A session over the engine's fakes: frames come when the test delivers them,
// toasts and reveals are recorded, and files land in temporary folders.
class RecordingSessionFixture : public RecordingEngineFixture {
public:
    void SetUp() override
    {
        RecordingEngineFixture::SetUp();
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        Defaults::setRecordingSaveDirectory(home.filePath(QStringLiteral("Videos/rec")));
        RecordingSessionServices services;
        // The this-> is needed: the bare name would mean the local variable above, not the base
        // class's function that supplies the engine's services.
        services.makeEngine = [this] { return std::make_unique<RecordingEngine>(30, this->services()); };
        services.inputMonitor = &input;
        services.microphonePermission = &permission;
        services.availableDevices = [this] { return AudioInputDevices::available(*devices); };
        services.displayID = [](const QScreen*) { return std::optional<quint32>(7); };
        services.openMicrophoneSettings = [this] { ++settingsOpened; };
        services.presentMicrophoneDeniedAlert = [this] { ++deniedAlerts; };
        services.showToast = [this](const QString& text, double durationS) { toasts.push_back({ text, durationS }); };
        // Taking an area returns the function that lets it go again. Counting both sides shows
        // whether each area taken is released, and released once.
        services.keepOwnWindowsOutOf = [this](const QRectF& area) {
            keptAreas.push_back(area);
            return [this] { ++releasedAreas; };
        };
        // The search covers only the fixture's folder, so recordings left on the machine that runs
        // the tests play no part.
        services.interruptedRecordings = [this] { return RecordingTemporaryFile::abandonedIn(folder.path()); };
        services.showControlsInTray = [this](QMenu* menu) {
            trayMenus.push_back(menu);
            return trayAvailable;
        };
        services.stopShortcutText = [] { return QStringLiteral("Ctrl+Shift+A"); };
        services.saving.workspace = &workspace;
        services.saving.addToHistory = [this](const QString& path) { history.push_back(path); };
        // Session and saver write to one list, so tests see their messages in the order shown. The
        // function is copied here, so services.showToast has to be set before this line.
        services.saving.showToast = services.showToast;
        services.saving.dismissToast = [this] { ++dismissedToasts; };
        // Notes which format was preselected and answers with promptAnswer, which is empty until a
        // test sets it. Tests that expect a file without a question set the MP4 preference.
        services.saving.chooseFormat = [this](ScreenRecordingFormat preselected) {
            prompts.push_back(preselected);
            return promptAnswer;
        };
        session = std::make_unique<RecordingSession>(services);
        // The state is read from the session inside the callback, so the list also shows that
        // isRecording() has already changed when observers are told.
        session->onRecordingStateChanged = [this] { stateChanges.push_back(session->isRecording()); };
    }
    void TearDown() override
    {
        // Goes before HOME is restored and before the members die, because its callbacks write
        // into them.
        session.reset();
        qputenv("HOME", savedHome);
    }

    QScreen* screen() const { return QGuiApplication::primaryScreen(); }
    // Starts over (100, 100, 400, 300) and waits until the grab runs.
    bool begin(QRectF rect = QRectF(100, 100, 400, 300))
    {
        // beginRecording returns before the grab runs, so events are processed until one stream is
        // running. False means that the wait ran out.
        session->beginRecording(rect, screen());
        return TestSupport::waitUntil([&] { return streams->runningCount() == 1; });
    }
    bool waitUntilEnded()
    {
        return TestSupport::waitUntil([&] { return !session->isRecording(); });
    }
    QStringList savedFiles() const
    {
        return QDir(home.filePath(QStringLiteral("Videos/rec"))).entryList(QDir::Files | QDir::Hidden);
    }

    struct Toast {
        QString text;
        double durationS = 0;
    };

    TestSupport::ScopedDefaults defaults;
    QTemporaryDir home;
    QByteArray savedHome;
    FakeGlobalInputMonitor input;
    FakeMicrophonePermission permission;
    FakeWorkspace workspace;
    std::unique_ptr<RecordingSession> session;
    std::vector<bool> stateChanges;
    std::vector<Toast> toasts;
    // The areas our floating windows were kept out of, and how many were let go.
    std::vector<QRectF> keptAreas;
    int releasedAreas = 0;
    // What the session put in place of the tray's menu, in order (none: the
    // tray's own again), and whether a tray shows it.
    std::vector<QMenu*> trayMenus;
    // False makes the session believe there is no tray; the menu it offered is still noted in
    // trayMenus.
    bool trayAvailable = true;
    std::vector<QString> history;
    std::vector<ScreenRecordingFormat> prompts;
    std::optional<ScreenRecordingFormat> promptAnswer;
    int settingsOpened = 0;
    int deniedAlerts = 0;
    int dismissedToasts = 0;
};

// A further, independent session inside one test, for tables of cases.
class RecordingSessionScenario final : public RecordingSessionFixture {
public:
    // GoogleTest leaves TestBody pure virtual, so without this the class could not be created as a
    // plain object. The framework does not drive such an object: the test calls SetUp and TearDown
    // itself. HOME nests properly, as the scenario saves the outer test's value and puts it back.
    void TestBody() override { }
};
