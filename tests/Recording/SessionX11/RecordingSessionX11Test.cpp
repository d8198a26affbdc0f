/*
 * Drives recording sessions on an X11 desktop with mouse and key input from xdotool, then decodes
 * the saved videos and looks for pixels that do not belong to the desktop. The base fixture joins
 * the X11 capture and the FFmpeg writer with fake audio into a RecordingSession; the derived ones
 * add a window manager, move the field or record a whole display. A test starts a recording
 * through the overlay or beginRecording(), follows it by the clock on the bar or the engine's
 * progress, and ends it with a click, a key or a call. Saving goes on after that, so files are
 * waited for separately. The desktop is one flat colour, which makes a border, bar or toast in a
 * frame easy to detect.
 */
#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Overlay/OverlayWindowController.h"
#include "Capture/Screen/CaptureScreen.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Platform/FFmpeg/FFmpegVideoFrameReader.h"
#include "Platform/FFmpeg/FFmpegVideoWriter.h"
#include "Platform/Fakes/FakeAudioCapture.h"
#include "Platform/Fakes/FakeAudioDevices.h"
#include "Platform/Fakes/FakeWorkspace.h"
#include "Platform/GlobalInputMonitor.h"
#include "Platform/OwnWindowPresses.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "Platform/X11/X11ScreenFrameStreamFactory.h"
#include "Recording/Engine/AudioInputDevices.h"
#include "Recording/Engine/RecordingEngine.h"
#include "Recording/Session/AudioDeviceMenuButton.h"
#include "Recording/Session/MicrophonePermission.h"
#include "Recording/Session/RecordingBorderPanel.h"
#include "Recording/Session/RecordingFormatPrompt.h"
#include "Recording/Session/RecordingHUDPanel.h"
#include "Recording/Session/RecordingSaver.h"
#include "Recording/Session/RecordingSession.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToastWindow.h"
#include "UI/X11/X11WindowHints.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/overlay/LiveOverlaySessionServices.h"
#include "support/overlay/RecordingEditWindowController.h"
#include "support/x11/RootScreenshot.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QDir>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Red 42, green 127 and blue 212. The frame checks measure each channel against these; with their
// tolerance of 12, a red from 30 to 54 still counts as the field.
constexpr quint32 kField = 0x2a7fd4;

// The input goes through the X server, as a user's would, and takes effect only once the program's
// event loop has run. Callers therefore wait for the result of a click.
void clickAt(QPoint global)
{
    xdotool({ "mousemove", QString::number(global.x()), QString::number(global.y()) });
    xdotool({ "click", "1" });
}

// The result is in Qt's global coordinates, which are passed to xdotool as root window pixels. The
// two agree only while Qt's scale factor is 1.
QPoint centerOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Granted unless a test says otherwise.
class TestMicrophone final : public MicrophonePermission {
public:
    Status status() override { return current; }
    // Answers at once, inside the call, from the status the test has set; no dialog is involved.
    void request(QObject*, std::function<void(bool)> completion) override { completion(current == Status::granted); }

    Status current = Status::granted;
};

class RecordingSessionX11 : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        // A skip or a fatal failure in the base class returns only from the base's SetUp, so it
        // has to be asked about here, or the set-up would go on without a desktop.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(home.isValid() && runtime.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        Defaults::setRecordingSaveDirectory(home.filePath(QStringLiteral("Videos/rec")));
        // The recording draws the pointer, so it is parked well outside the field, which ends at x
        // 1200 and y 700 here.
        server->warpPointer(3000, 1000);
        server->createWindow(fieldArea(), kField, fieldOptions());
        server->sync();

        backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
        input = GlobalInputMonitorFactory::make();
        ownPresses = OwnWindowPressesFactory::make();
        devices->setDevices({ { 1, QStringLiteral("mic"), QStringLiteral("Built-in microphone") } });

        RecordingEngine::Services engine;
        engine.captureBackend = backend;
        engine.streams = std::make_shared<X11ScreenFrameStreamFactory>();
        engine.makeWriter = [] { return std::make_unique<FFmpegVideoWriter>(); };
        engine.audioCapture = std::make_shared<FakeAudioCapture>();
        engine.audioDevices = devices;
        RecordingSessionServices services;
        // The services are captured by value, and the copies share their pointers: each recording
        // gets a new engine and writer but works on the same backend and the same fake devices.
        services.makeEngine = [engine] { return std::make_unique<RecordingEngine>(30, engine); };
        services.inputMonitor = input.get();
        services.ownPresses = ownPresses.get();
        services.microphonePermission = &microphone;
        services.availableDevices = [this] { return AudioInputDevices::available(*devices); };
        // The display is looked up at each call and not once here, because the full-screen tests
        // change the monitors after this set-up has run.
        services.displayID = [this](const QScreen* screen) {
            return CaptureScreen::from(screen, backend->shareableContent(ContentListingOptions { true, true }))
                .displayID;
        };
        services.saving.workspace = &workspace;
        services.saving.addToHistory = [this](const QString& path) { history.push_back(path); };
        services.saving.makeFrameReader = [] { return std::make_unique<FFmpegVideoFrameReader>(); };
        recording = std::make_unique<RecordingSession>(services);
    }
    // The session and the overlay go first, since they were given the input monitor, the press
    // tracker and the panel pool by pointer or reference. The pool follows the overlay that uses
    // it, and the base class takes its own part down only after our windows are gone.
    void TearDown() override
    {
        recording.reset();
        overlay.reset();
        ToastWindow::dismissForCaptureIfNeeded();
        pool.reset();
        X11DesktopTest::TearDown();
        qputenv("HOME", savedHome);
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // The window of one colour that the desktop shows.
    virtual QRect fieldArea() const { return QRect(500, 250, 700, 450); }
    // SetUp reads both hooks through virtual calls, so a derived fixture changes the desktop by
    // overriding them and needs no set-up code for it.
    virtual TestSupport::X11TestServer::WindowOptions fieldOptions() const { return {}; }

    // The overlay in its record mode, as the tray's record item opens it.
    void openRecordOverlay()
    {
        provider = std::make_unique<ScreenSnapshotProvider>(backend);
        pool = TestSupport::liveOverlayPanelPool(backend);
        OverlaySessionServices services
            = TestSupport::liveOverlaySessionServices(*provider, *pool, backend, input.get(), ownPresses.get());
        services.makeEditor = TestSupport::RecordingEditWindowController::factory(editors);
        OverlayWindowController::Callbacks callbacks;
        callbacks.onComplete = [](std::optional<PointImage>) {};
        callbacks.onFirstFramePresented = [this] { ++firstFrames; };
        // The selection goes straight to the session, so releasing the mouse after a drag in the
        // overlay is what starts the recording.
        callbacks.onRecordingSelection
            = [this](const QRectF& rect, QScreen* screen) { recording->beginRecording(rect, screen); };
        overlay = std::make_unique<OverlayWindowController>(
            std::move(services), OverlayWindowController::PostCaptureAction::record, std::nullopt, callbacks);
        overlay->activate();
        // Input sent before each panel is visible could land on the desktop below. The counter
        // must be exactly 1 and is not reset, so a test can open the overlay this way only once.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            return firstFrames == 1 && !overlay->windows().empty()
                && std::all_of(overlay->windows().begin(), overlay->windows().end(),
                    [](const auto& panel) { return panel && panel->isVisible(); });
        }));
    }

    // Waits for the label to show exactly this second. A clock that is already past it can no
    // longer match, and the wait then fails after 15 seconds, so tests ask for rising values. The
    // panel is tested for null because it may not exist yet.
    bool waitForTicks(int seconds)
    {
        return TestSupport::waitUntil(
            [&] {
                return recording->hudPanel()
                    && recording->hudPanel()->timeLabel()->text() == RecordingHUDPanel::timeText(seconds);
            },
            15000);
    }
    QStringList savedFiles() const
    {
        // Hidden files are listed too, so a hidden leftover beside the recording would upset the
        // counts the tests rely on. A folder that does not exist yet gives an empty list.
        return QDir(home.filePath(QStringLiteral("Videos/rec"))).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QByteArray savedHome;
    TestSupport::ScopedDefaults defaults;
    std::shared_ptr<X11CaptureBackend> backend;
    std::unique_ptr<GlobalInputMonitor> input;
    std::unique_ptr<OwnWindowPresses> ownPresses;
    std::shared_ptr<FakeAudioDevices> devices = std::make_shared<FakeAudioDevices>();
    TestMicrophone microphone;
    FakeWorkspace workspace;
    std::vector<QString> history;
    std::unique_ptr<RecordingSession> recording;
    std::unique_ptr<ScreenSnapshotProvider> provider;
    std::unique_ptr<OverlayPanelPool> pool;
    std::shared_ptr<TestSupport::RecordingEditWindowController::Log> editors
        = std::make_shared<TestSupport::RecordingEditWindowController::Log>();
    std::unique_ptr<OverlayWindowController> overlay;
    int firstFrames = 0;
};

TEST_F(RecordingSessionX11, RecordDragStopSavesAnMP4WithoutOurWindowsInIt)
{
    Defaults::setRecordingSavePreference(RecordingSavePreference::mp4);
    xdotool({ "mousemove", "650", "350" });
    openRecordOverlay();
    // The drag runs from (650, 350), where the pointer already is, to (1000, 600). That selects
    // 350 x 250 pixels that lie wholly inside the field.
    xdotool({ "mousedown", "1" });
    xdotool({ "mousemove", "800", "450" });
    xdotool({ "mousemove", "1000", "600" });
    xdotool({ "mouseup", "1" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recording->isRecording(); }));
    // The pointer leaves the area, as a user's hand does after the drag.
    xdotool({ "mousemove", "1500", "900" });
    ASSERT_TRUE(waitForTicks(1));

    RecordingHUDPanel* bar = recording->hudPanel();
    RecordingBorderPanel* border = recording->borderPanel();
    ASSERT_TRUE(bar && border);
    // Right-aligned 8 points above the area's top edge.
    EXPECT_EQ(bar->geometry(), QRect(1000 - 216 - 8, 350 - 8 - 32, 216, 32));
    // A toast while recording goes where the recording cannot see it.
    recording->engine()->onMicrophoneCaptureFailed();
    ASSERT_TRUE(ToastWindow::current());
    const QRect toast = ToastWindow::current()->geometry();
    // This is the recorded area grown by 4 on each side, which takes in the border's surroundings:
    // 650 - 4 = 646 and 350 - 4 = 346 for the corner, 350 + 8 = 358 and 250 + 8 = 258 for the
    // size.
    EXPECT_FALSE(toast.intersects(QRect(646, 346, 358, 258))) << toast.x() << "," << toast.y();
    TestSupport::keepRootScreenshot(QStringLiteral("recording-bar-running-border"), QRect(600, 280, 460, 360));
    TestSupport::keepRootScreenshot(QStringLiteral("recording-desktop-with-toast"));

    clickAt(centerOf(bar->pauseButton()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bar->isPaused(); }));
    TestSupport::keepRootScreenshot(QStringLiteral("recording-bar-paused"), QRect(760, 300, 260, 60));
    clickAt(centerOf(bar->pauseButton()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !bar->isPaused(); }));
    xdotool({ "mousemove", "1500", "900" });
    ASSERT_TRUE(waitForTicks(2));
    clickAt(centerOf(bar->stopButton()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !recording->isRecording(); }));
    // The recording counts as ended before its file is in place, so the file has a wait of its
    // own.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return savedFiles().size() == 1; }));

    const QString name = savedFiles().front();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vistel-rec-\\d{6}-\\d{6}\\.mp4$")).match(name).hasMatch())
        << name.toStdString();
    const QString path = home.filePath(QStringLiteral("Videos/rec/") + name);
    EXPECT_EQ(history, std::vector<QString> { path });
    ASSERT_TRUE(ToastWindow::current());
    EXPECT_EQ(ToastWindow::current()->message(),
        Localizer::string(QStringLiteral("recordingSaved")).arg(QStringLiteral("~/Videos/rec")));
    EXPECT_EQ(workspace.revealed, QStringList { path });

    // Every pixel of every frame is the field: no border, bar or toast.
    FFmpegVideoFrameReader reader;
    const auto track = reader.open(path);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->width, 350);
    EXPECT_EQ(track->height, 250);
    const QColor field = QColor::fromRgb(kField);
    int frames = 0;
    while (reader.nextFrame()) {
        const QImage image = reader.currentImage();
        ASSERT_FALSE(image.isNull());
        // Foreign pixels are counted because the first ten frames may hold up to 400 of them for
        // the pointer. That allowance does not let a border through: a line one pixel wide around
        // a 350 x 250 frame is already 1196 pixels.
        int foreign = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Video coding is lossy and converts the colours, so a flat field does not come
                // back exactly. The margin of 12 absorbs that.
                if (std::abs(c.red() - field.red()) > 12 || std::abs(c.green() - field.green()) > 12
                    || std::abs(c.blue() - field.blue()) > 12) {
                    ++foreign;
                }
            }
        }
        // The pointer may still be at the drag's end in the first frames.
        EXPECT_LE(foreign, frames < 10 ? 400 : 0) << "frame " << frames;
        ++frames;
    }
    // Without a lower bound, a file with no frames would pass the loop above unchecked.
    EXPECT_GE(frames, 30);
}

TEST_F(RecordingSessionX11, EscapeFromTheKeyboardCancelsButNotWithShift)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // The rectangle is written in Qt's coordinates, with y growing downwards, and turned into the
    // y-up coordinates that beginRecording() takes.
    const QRectF area = YUpGeometry::globalToScreen(QRectF(600, 300, 300, 200));
    recording->beginRecording(area, screen);
    ASSERT_TRUE(waitForTicks(1));
    // Our own watcher hears each key after the session's.
    int escapes = 0;
    const auto watch = input->addMonitor([&](const GlobalInputMonitor::Event& event) {
        escapes += event.kind == GlobalInputMonitor::Event::Kind::keyDown && event.isEscape ? 1 : 0;
    });
    xdotool({ "key", "shift+Escape" });
    xdotool({ "key", "ctrl+Escape" });
    // Since the watcher is called after the session's own monitor, a count of 2 means that the
    // session has already dealt with both keys. Checking isRecording() earlier could pass before
    // the keys had arrived.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return escapes == 2; }));
    EXPECT_TRUE(recording->isRecording());
    xdotool({ "key", "Escape" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !recording->isRecording(); }));
    ASSERT_TRUE(ToastWindow::current());
    EXPECT_EQ(ToastWindow::current()->message(), Localizer::string(QStringLiteral("recordingCancelled")));
    EXPECT_TRUE(savedFiles().isEmpty());
    // A cancelled recording must leave nothing behind: no saved file, and no temporary one in the
    // runtime folder either.
    EXPECT_TRUE(QDir(runtime.filePath(QStringLiteral("vistel"))).entryList(QDir::Files).isEmpty());
}

TEST_F(RecordingSessionX11, ThePromptSavesTheChosenFormatFromAClick)
{
    Defaults::setRecordingSavePreference(RecordingSavePreference::manual);
    Defaults::setRecordingSaveFormat(ScreenRecordingFormat::gif);
    QScreen* screen = QGuiApplication::primaryScreen();
    recording->beginRecording(YUpGeometry::globalToScreen(QRectF(600, 300, 300, 200)), screen);
    ASSERT_TRUE(waitForTicks(1));
    bool answered = false;
    // The prompt is modal, and a timer still fires in whatever event loop is running. The probe
    // thus finds the prompt even if stopRecording() does not return until it is answered, which is
    // why it starts before that call.
    QTimer probe;
    probe.setInterval(100);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* prompt = qobject_cast<RecordingFormatPrompt*>(QApplication::activeModalWidget());
        if (!prompt || answered || !prompt->isVisible()) {
            return;
        }
        // Set before the screenshot and the click, so that a tick arriving during either of them
        // cannot answer a second time.
        answered = true;
        probe.stop();
        EXPECT_EQ(prompt->chosenFormat(), ScreenRecordingFormat::gif);
        TestSupport::keepRootScreenshot(
            QStringLiteral("recording-format-prompt"), prompt->frameGeometry().adjusted(-8, -8, 8, 8));
        clickAt(centerOf(prompt->saveButton()));
    });
    probe.start();
    recording->stopRecording();
    // The number of pending exports can be zero before the prompt has been answered as well, so
    // zero means "done" only together with the answer.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answered && recording->saver().pendingExports() == 0; }, 30000));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return savedFiles().size() == 1; }, 30000));
    EXPECT_TRUE(savedFiles().front().endsWith(QStringLiteral(".gif")));
    EXPECT_EQ(Defaults::recordingSaveFormat(), ScreenRecordingFormat::gif);
}

TEST_F(RecordingSessionX11, BarScreenshotsInLightAndDark)
{
    for (const bool dark : { false, true }) {
        RecordingHUDPanel bar({});
        QPalette palette = bar.palette();
        palette.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(240, 240, 240));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        bar.setPalette(palette);
        // 4503 seconds are 1 hour, 15 minutes and 3 seconds, so the bar is shown with a time
        // beyond the hour.
        bar.updateElapsedSeconds(4503);
        bar.configureAudioButtons(true, false);
        bar.move(1200, 700);
        FloatingWindowStack::shared().orderFront(&bar);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 30000));
        // This renders the widget itself, whatever lies over it on the screen, while the kept
        // screenshot below shows the bar as the desktop does. The two window colours have a
        // lightness of 40 and 240, far from the limits of 100 and 150.
        const QImage shot = bar.grab().toImage();
        // The background between the microphone and the grip follows the appearance.
        const int lightness = shot.pixelColor(180, 16).lightness();
        EXPECT_TRUE(dark ? lightness < 100 : lightness > 150) << lightness;
        TestSupport::keepRootScreenshot(
            QStringLiteral("recording-bar-") + (dark ? "dark" : "light"), QRect(1190, 690, 236, 52));
        bar.close();
    }
}

// The session on a desktop with a window manager, which manages the alert and
// gives the keyboard to the window that asks for it.
class RecordingUnderWindowManagerX11 : public RecordingSessionX11 {
protected:
    void SetUp() override
    {
        RecordingSessionX11::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(startWindowManager());
        // With a fixed format, stopping saves at once. The manual preference would bring up the
        // modal prompt and hold up each test that stops a recording.
        Defaults::setRecordingSavePreference(RecordingSavePreference::mp4);
    }

    // Records `area` (Qt's global coordinates) until its first tick.
    [[nodiscard]] bool record(const QRect& area)
    {
        recording->beginRecording(YUpGeometry::globalToScreen(QRectF(area)), QGuiApplication::primaryScreen());
        return waitForTicks(1);
    }
    // Reads the time back from the label: "01:15" gives 1 * 60 + 15 = 75. A text without exactly
    // two parts gives -1. The panel must exist, so callers test for it first.
    int shownSeconds() const
    {
        const QStringList parts = recording->hudPanel()->timeLabel()->text().split(QLatin1Char(':'));
        return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
    }
    // The recording runs on for `count` more seconds.
    [[nodiscard]] bool goesOnFor(int count)
    {
        if (!recording->hudPanel()) {
            return false;
        }
        // Counts from the second shown now and accepts a later one too, so a slow poll cannot miss
        // the target: from 3 with a count of 2, both 5 and 6 will do. If the recording ends
        // meanwhile, the panel is gone and the wait runs out as a failure.
        const int from = shownSeconds();
        return TestSupport::waitUntil([&] { return recording->hudPanel() && shownSeconds() >= from + count; }, 20000);
    }
    bool cancelledToastShown() const
    {
        return ToastWindow::current()
            && ToastWindow::current()->message() == Localizer::string(QStringLiteral("recordingCancelled"));
    }
};

TEST_F(RecordingUnderWindowManagerX11, EscapeToAMenuOrAlertOfOursIsTheirsAndAnywhereElseCancels)
{
    using Status = MicrophonePermission::Status;
    struct Case {
        const char* name;
        // Opens a window of ours and returns it once it has the keyboard.
        std::function<QPointer<QWidget>(RecordingHUDPanel& bar)> open;
        // Also tells what `open` returns: null in the case that cancels and a window in the
        // others. The test asserts this before it sends Escape.
        bool cancels;
    };
    const std::vector<Case> cases {
        { "the microphone's device menu",
            [](RecordingHUDPanel& bar) {
                const QPoint button = centerOf(bar.microphoneButton());
                xdotool({ "mousemove", QString::number(button.x()), QString::number(button.y()) });
                xdotool({ "click", "3" });
                QPointer<QWidget> menu;
                TestSupport::waitUntil(
                    [&] {
                        // Visible is not enough. The menu must be the active popup, because only
                        // then does the next Escape go to it.
                        menu = bar.microphoneButton()->openMenu();
                        return menu && menu->isVisible() && QApplication::activePopupWidget() == menu;
                    },
                    20000);
                return menu;
            },
            false },
        { "the microphone alert",
            [this](RecordingHUDPanel& bar) {
                // With the permission denied, a click on the microphone button brings up the alert
                // in place of switching the microphone on. The loop grants it again before the
                // next case.
                microphone.current = Status::denied;
                clickAt(centerOf(bar.microphoneButton()));
                QPointer<QWidget> alert;
                TestSupport::waitUntil(
                    [&] {
                        alert = qobject_cast<QMessageBox*>(QApplication::activeWindow());
                        return alert && alert->isVisible();
                    },
                    20000);
                return alert;
            },
            false },
        { "nothing of ours", [](RecordingHUDPanel&) { return QPointer<QWidget>(); }, true },
    };
    const QRect area(600, 300, 400, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        microphone.current = Status::granted;
        // The cases share one folder, so each compares with the count from before it and not with
        // a fixed number.
        const int savedBefore = savedFiles().size();
        ASSERT_TRUE(record(area));
        const QPointer<QWidget> window = c.open(*recording->hudPanel());
        ASSERT_EQ(window.isNull(), c.cancels) << "it did not open with the keyboard";
        xdotool({ "key", "Escape" });
        if (c.cancels) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return !recording->isRecording(); }));
            EXPECT_TRUE(cancelledToastShown());
            EXPECT_EQ(savedFiles().size(), savedBefore);
            continue;
        }
        // Closing may also delete the window, which makes the QPointer null, so either state
        // counts as closed.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !window || !window->isVisible(); }))
            << "Escape did not reach it";
        // Looking at once could be too early to notice a cancellation. Two more seconds on the
        // clock show that the key which closed the window did not end the recording too.
        ASSERT_TRUE(goesOnFor(2)) << "the recording ended";
        EXPECT_FALSE(cancelledToastShown());
        clickAt(centerOf(recording->hudPanel()->stopButton()));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return savedFiles().size() == savedBefore + 1; }, 30000));
    }
}

// The bounding box of the pixels of a frame that are not `colour`.
QRect foreignBox(const QImage& frame, const QColor& colour)
{
    // The box starts out null, and uniting a null rectangle with another gives the other, so a
    // frame wholly of the colour yields an empty box. Foreign pixels at (10, 5) and (12, 9) yield
    // a box at (10, 5) of 3 x 5.
    QRect box;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) > 12 || std::abs(c.green() - colour.green()) > 12
                || std::abs(c.blue() - colour.blue()) > 12) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

TEST_F(RecordingUnderWindowManagerX11, TheBarDraggedAcrossTheAreaIsInNoFrame)
{
    const QRect area(600, 300, 400, 300);
    ASSERT_TRUE(record(area));
    RecordingHUDPanel* bar = recording->hudPanel();
    const QPoint grip = centerOf(bar->dragHandle());
    xdotool({ "mousemove", QString::number(grip.x()), QString::number(grip.y()) });
    xdotool({ "mousedown", "1" });
    // Down into the area, out below it and back into its middle.
    const std::vector<QPoint> path { grip + QPoint(0, 40), QPoint(900, 450), QPoint(760, 520), QPoint(820, 680),
        QPoint(820, 450) };
    // At each stop the test waits until Qt sees the pointer there and then lets a second of frames
    // be recorded. A bar that simply followed the pointer into the area would fail the geometry
    // check and show in many frames.
    for (const QPoint& point : path) {
        xdotool({ "mousemove", QString::number(point.x()), QString::number(point.y()) });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return QCursor::pos() == point; }));
        // A second of frames with the pointer in each place.
        ASSERT_TRUE(goesOnFor(1));
        EXPECT_FALSE(bar->geometry().intersects(area)) << point.x() << "," << point.y();
    }
    xdotool({ "mouseup", "1" });
    // Proves that the press did take hold of the bar; if it had missed the grip, the bar would
    // have stayed out of the area for the wrong reason.
    EXPECT_TRUE(bar->userHasDragged());
    clickAt(centerOf(bar->stopButton()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return savedFiles().size() == 1; }, 30000));

    // Nothing but the field and the pointer in any frame.
    FFmpegVideoFrameReader reader;
    ASSERT_TRUE(reader.open(home.filePath(QStringLiteral("Videos/rec/") + savedFiles().front())));
    int frames = 0;
    while (reader.nextFrame()) {
        const QRect box = foreignBox(reader.currentImage(), QColor::fromRgb(kField));
        // The pointer crosses the area and is drawn into the frames, so a small box is allowed.
        // The bar is 216 wide and would exceed 40.
        EXPECT_TRUE(box.width() <= 40 && box.height() <= 40)
            << "frame " << frames << ": " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        ++frames;
    }
    EXPECT_GE(frames, 30);
}

// A recording of the middle of the display, where our toasts show.
class RecordingUnderToastsX11 : public RecordingUnderWindowManagerX11 {
protected:
    QRect fieldArea() const override { return QRect(1400, 250, 1040, 580); }

    // Whether the screen shows anything but the field in the rectangle.
    static bool screenShowsSomethingIn(const QRect& rect)
    {
        // Grabs the screen and not the widget, because a widget can be visible to Qt while the
        // screen does not show it. Any colour other than the field's must then come from a window
        // above it.
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                                .toImage();
        return !shot.isNull() && !foreignBox(shot, QColor::fromRgb(kField)).isEmpty();
    }
};

TEST_F(RecordingUnderToastsX11, AToastOverTheAreaIsInNoFrameAndShowsAgainOnceTheRecordingEnds)
{
    // Around the display's middle, where a toast without a place of its own goes.
    const QRect area(1520, 340, 800, 400);
    ASSERT_TRUE(area.contains(QGuiApplication::primaryScreen()->geometry().center()));
    ASSERT_TRUE(record(area));
    // A copy from a pin says so, meanwhile.
    ToastWindow::show(Localizer::string(QStringLiteral("copiedToClipboard")), nullptr, 1.5);
    const QPointer<ToastWindow> copied = ToastWindow::current();
    ASSERT_TRUE(copied);
    // The toast keeps its usual place inside the recorded area, so its absence from the frames
    // below is not owed to its being somewhere else.
    EXPECT_TRUE(area.contains(copied->geometry()));
    ASSERT_TRUE(goesOnFor(2));
    // The recording's own border and bar stay.
    ASSERT_TRUE(recording->hudPanel() && recording->borderPanel());
    EXPECT_TRUE(recording->hudPanel()->isVisible());
    EXPECT_TRUE(recording->borderPanel()->isVisible());
    clickAt(centerOf(recording->hudPanel()->stopButton()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return savedFiles().size() == 1; }, 30000));
    // Once it has ended, the toast that says where the recording went shows
    // over the area as anywhere.
    ASSERT_TRUE(ToastWindow::current());
    EXPECT_EQ(ToastWindow::current()->message(),
        Localizer::string(QStringLiteral("recordingSaved")).arg(QStringLiteral("~/Videos/rec")));
    EXPECT_TRUE(area.contains(ToastWindow::current()->geometry()));
    EXPECT_TRUE(ToastWindow::current()->isVisible());

    FFmpegVideoFrameReader reader;
    ASSERT_TRUE(reader.open(home.filePath(QStringLiteral("Videos/rec/") + savedFiles().front())));
    int frames = 0;
    while (reader.nextFrame()) {
        // Nothing but the field (the pointer stays away from the area).
        const QRect box = foreignBox(reader.currentImage(), QColor::fromRgb(kField));
        EXPECT_TRUE(box.isEmpty()) << "frame " << frames << ": " << box.x() << "," << box.y() << " " << box.width()
                                   << "x" << box.height();
        ++frames;
    }
    EXPECT_GE(frames, 30);

    ToastWindow::show(Localizer::string(QStringLiteral("copiedToClipboard")), nullptr, 30);
    ASSERT_TRUE(ToastWindow::current());
    const QRect again = ToastWindow::current()->geometry();
    EXPECT_TRUE(area.contains(again));
    // The toast after the save was checked through Qt only; this one is checked by the pixels on
    // the screen. Drawing takes a moment, hence the wait.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return screenShowsSomethingIn(again); }, kScreenMs));
}

} // namespace

namespace {

// Pixels of a frame that differ from the desktop drawn without the program,
// away from the pointer (the recording draws it).
int foreignPixels(const QImage& frame, const QImage& desktop, const QRect& pointer)
{
    // Both images are brought to 32-bit RGB so that their scan lines can be read as QRgb, and the
    // desktop is scaled to the frame, whose size may differ from the display's. `pointer` is
    // therefore in frame pixels. A channel may differ by up to 16: against a blue of 212, 228
    // still passes and 229 is foreign.
    const QImage a = frame.convertToFormat(QImage::Format_RGB32);
    const QImage b = desktop.convertToFormat(QImage::Format_RGB32).scaled(a.size());
    int foreign = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pointer.contains(x, y)) {
                continue;
            }
            const QRgb p = rowA[x];
            const QRgb q = rowB[x];
            if (std::abs(qRed(p) - qRed(q)) > 16 || std::abs(qGreen(p) - qGreen(q)) > 16
                || std::abs(qBlue(p) - qBlue(q)) > 16) {
                ++foreign;
            }
        }
    }
    return foreign;
}

// A whole display recorded under openbox, over a desktop of one colour.
class FullScreenRecordingX11 : public RecordingSessionX11 {
protected:
    QRect fieldArea() const override { return QRect(0, 0, 3840, 1080); }
    // Undecorated: the desktop's own picture, which the window manager leaves alone.
    TestSupport::X11TestServer::WindowOptions fieldOptions() const override
    {
        TestSupport::X11TestServer::WindowOptions options;
        options.overrideRedirect = true;
        return options;
    }

    // Records the whole primary display for about three seconds and checks
    // every frame against the desktop grabbed before anything of ours showed.
    void recordAndCheckFrames(const std::function<void()>& whileRecording)
    {
        Defaults::setRecordingSavePreference(RecordingSavePreference::mp4);
        QScreen* primary = QGuiApplication::primaryScreen();
        // For a display of 1920 x 1080 at the origin, bottomRight() is (1919, 1079), which puts
        // the pointer at (1899, 1059).
        const QRect display = primary->geometry();
        // In the display's bottom-right corner; the recording draws it.
        const QPoint pointer = display.bottomRight() - QPoint(20, 20);
        server->warpPointer(pointer.x(), pointer.y());
        server->sync();
        const QImage desktop = primary->grabWindow(0).toImage();
        ASSERT_FALSE(desktop.isNull());
        recording->beginRecording(YUpGeometry::screenFrame(primary), primary);
        // Waits on the engine's state and not on the bar, since a recording of the only display
        // has no bar.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return recording->engine() && recording->engine()->state() == RecordingEngine::State::recording; },
            15000));
        whileRecording();
        // Three seconds of frames, counted by the engine's own clock.
        int seconds = 0;
        // This replaces the engine's handler, so whatever listened before gets no more ticks.
        // Checks that depend on the bar belong in whileRecording(), which has run by now. The
        // handler refers to a local variable, and the recording is waited out below while that
        // variable still exists.
        recording->engine()->onProgress = [&](int elapsed) { seconds = elapsed; };
        ASSERT_TRUE(TestSupport::waitUntil([&] { return seconds >= 3; }, 20000));
        recording->stopRecording();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !recording->isRecording(); }));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return savedFiles().size() == 1; }, 30000));

        FFmpegVideoFrameReader reader;
        const auto track = reader.open(home.filePath(QStringLiteral("Videos/rec/") + savedFiles().front()));
        ASSERT_TRUE(track);
        const double scale = double(track->width) / display.width();
        const QPoint local = pointer - display.topLeft();
        // The box reaches 16 pixels left of and above the pointer's position and 40 beyond it,
        // scaled to the video. At full size (1899, 1059) gives a corner of (1883, 1043) and a side
        // of 56; at half size it is (941, 521) and 28. It may run past the frame's edge, since
        // only pixels of the frame are tested against it.
        const QRect pointerBox(QPoint(int((local.x() - 16) * scale), int((local.y() - 16) * scale)),
            QSize(int(std::ceil(56 * scale)), int(std::ceil(56 * scale))));
        int frames = 0;
        while (reader.nextFrame()) {
            const QImage image = reader.currentImage();
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(foreignPixels(image, desktop, pointerBox), 0) << "frame " << frames;
            ++frames;
        }
        // However slowly a loaded machine encodes, frames were checked.
        EXPECT_GE(frames, 2);
    }
};

// The monitors are set up first, and Qt must have noticed them before anything asks for the
// primary screen. The display named `other` is the one not recorded, so the bar and a toast can be
// visible there without entering the picture.
TEST_F(FullScreenRecordingX11, OnTwoDisplaysTheBarAndToastsGoToTheOtherOne)
{
    ASSERT_TRUE(server->setUpTwoMonitors());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::qtScreensAreTheMonitors(*server); }));
    ASSERT_TRUE(startWindowManager());
    const QRect other(0, 0, 1920, 1080);
    recordAndCheckFrames([&] {
        RecordingHUDPanel* bar = recording->hudPanel();
        ASSERT_NE(bar, nullptr);
        // The tray menu stands in for the bar where there is no room for one; with a second
        // display the bar is there and the menu is not. The test with one display expects the
        // reverse.
        EXPECT_EQ(recording->trayMenu(), nullptr);
        EXPECT_TRUE(other.contains(bar->geometry())) << bar->x() << "," << bar->y();
        recording->engine()->onMicrophoneCaptureFailed();
        ASSERT_TRUE(ToastWindow::current());
        EXPECT_TRUE(other.contains(ToastWindow::current()->geometry()));
        TestSupport::keepRootScreenshot(QStringLiteral("recording-full-screen-bar-on-the-other-display"));
    });
}

TEST_F(FullScreenRecordingX11, OnOneDisplayANoticeBeforeTheFirstFrameAndNoBar)
{
    // One display of 1920 x 1080: the whole root is slow to encode on a loaded machine.
    ASSERT_TRUE(server->setMonitor("VistelOnly", true, QRect(0, 0, 1920, 1080), server->firstOutput()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::qtScreensAreTheMonitors(*server); }));
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    ASSERT_TRUE(startWindowManager());
    bool noticeSeen = false;
    // The notice comes and goes inside recordAndCheckFrames(), before its callback runs, so a
    // timer has to look for it. It must be started before that call.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The notice is up while the engine still waits.
        if (ToastWindow::current() && recording->isWaitingToStart()) {
            noticeSeen = ToastWindow::current()->message()
                == Localizer::string(QStringLiteral("recordingControlsShortcutOnly")).arg(QString());
        }
    });
    watch.start(50);
    recordAndCheckFrames([&] {
        EXPECT_EQ(recording->hudPanel(), nullptr);
        ASSERT_NE(recording->trayMenu(), nullptr);
        // The engine is recording by now, and on the only display a toast still visible would lie
        // in the recorded picture.
        EXPECT_FALSE(ToastWindow::current() && ToastWindow::current()->isVisible());
        TestSupport::keepRootScreenshot(QStringLiteral("recording-full-screen-alone"));
    });
    EXPECT_TRUE(noticeSeen);
}

} // namespace
