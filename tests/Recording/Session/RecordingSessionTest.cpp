/*
 * Plays whole recordings through a RecordingSession on fake streams and checks what the user sees
 * and what is left behind: border, control bar, tray menu, toasts, stored settings and files. A
 * typical test begins a recording, delivers frames or moves the fake clock, ends it by a button,
 * Escape or a failure, and waits for the session to end. Saving may go on after that, so tests
 * that stop and then look at the file wait for its history entry. Recording areas count y upwards
 * on a screen of 1440 by 900, while Qt counts it downwards, so some expected rectangles are
 * flipped.
 */
#include "Recording/Session/AudioDeviceMenuButton.h"
#include "Recording/Session/RecordingBorderPanel.h"
#include "Recording/Session/RecordingHUDPanel.h"
#include "Recording/Session/RecordingSessionFixture.h"
#include "Recording/Session/RecordingTrayMenu.h"
#include "UI/FloatingControlChrome.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace {

using Status = MicrophonePermission::Status;

// The bar's right edge stands 8 inside the area's: 100 + 400 - 8 - 216 = 276. With y counted
// upwards the area's top is at 100 + 300 = 400, and a gap of 8 puts the bar at 408.
TEST(RecordingBarPlacementTest, SitsAboveTheAreaRightAligned)
{
    EXPECT_EQ(FloatingControlChrome::origin(QSizeF(216, 32), QRectF(100, 100, 400, 300), QRectF(0, 0, 1440, 875)),
        QPointF(276, 408));
}

class RecordingSessionTest : public RecordingSessionFixture { };

TEST_F(RecordingSessionTest, BeginsWithBorderBarEngineAndNarrowedHotKeysOnce)
{
    Defaults::setRecordingSystemAudioEnabled(true);
    Defaults::setRecordingMicrophoneEnabled(true);
    // Permission and setting disagree on purpose: the microphone is switched on in the settings,
    // but the system refuses it.
    permission.current = Status::denied;
    Defaults::setRecordingMicrophoneDeviceUID(QStringLiteral("desk-mic"));
    ASSERT_TRUE(begin());

    EXPECT_TRUE(session->isRecording());
    EXPECT_EQ(stateChanges, std::vector<bool> { true });
    RecordingHUDPanel* bar = session->hudPanel();
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(bar->size(), QSize(216, 32));
    EXPECT_EQ(bar->screenOrigin(), QPointF(276, 408));
    EXPECT_EQ(bar->timeLabel()->text(), QStringLiteral("00:00"));
    RecordingBorderPanel* border = session->borderPanel();
    ASSERT_TRUE(border && border->isVisible());
    EXPECT_EQ(border->selectionRect(), QRectF(100, 100, 400, 300));

    // A microphone setting without the permission: recorded without it, the
    // setting left on.
    EXPECT_TRUE(bar->systemAudioEnabled());
    EXPECT_FALSE(bar->microphoneEnabled());
    EXPECT_TRUE(Defaults::recordingMicrophoneEnabled());
    const RecordingAudioOptions& options = session->engine()->audioOptions();
    EXPECT_TRUE(options.systemAudio);
    EXPECT_FALSE(options.microphone);
    // The stored device reaches the engine even though the microphone stays off.
    EXPECT_EQ(options.microphoneDeviceUID, std::optional<QString>(QStringLiteral("desk-mic")));

    RecordingEngine* first = session->engine();
    // A second begin during a recording has to be ignored: same engine, same area and no further
    // state change.
    session->beginRecording(QRectF(0, 0, 50, 50), screen());
    EXPECT_EQ(session->engine(), first);
    EXPECT_EQ(session->recordingScreenRect(), QRectF(100, 100, 400, 300));
    EXPECT_EQ(stateChanges.size(), 1u);
}

// A window clicked in the overlay may reach past its display: what is
// recorded, framed and kept clear is the part on the display.
TEST_F(RecordingSessionTest, AnAreaReachingPastItsDisplayIsItsPartOnTheDisplay)
{
    ASSERT_TRUE(begin(QRectF(1300, 700, 400, 300)));
    // From x 1300 only 140 are left of the width of 1440, and from y 700 only 200 of the height of
    // 900.
    const QRectF onDisplay(1300, 700, 140, 200);
    EXPECT_EQ(session->recordingScreenRect(), onDisplay);
    ASSERT_TRUE(session->borderPanel());
    EXPECT_EQ(session->borderPanel()->selectionRect(), onDisplay);
    ASSERT_EQ(streams->configurations().size(), 1u);
    // The stream's rectangle counts y from the top of the display: 900 - (700 + 200) = 0.
    EXPECT_EQ(streams->configurations().front().sourceRect, QRectF(1300, 0, 140, 200));
    ASSERT_EQ(keptAreas.size(), 1u);
    EXPECT_EQ(keptAreas.front(), YUpGeometry::screenToGlobal(onDisplay));
}

TEST_F(RecordingSessionTest, StopSavesAndEveryPanelAndMonitorGoes)
{
    Defaults::setRecordingSavePreference(RecordingSavePreference::mp4);
    ASSERT_TRUE(begin());
    frame();
    // The session holds one input monitor while it records, and the count has to return to 0 once
    // it has ended.
    EXPECT_EQ(input.monitorCount(), 1u);
    // QPointers turn null when their widget is destroyed, so they can be asked after the end
    // whether the panels are really gone. Plain pointers would dangle.
    QPointer<RecordingHUDPanel> bar = session->hudPanel();
    QPointer<RecordingBorderPanel> border = session->borderPanel();
    bar->stopButton()->click();
    ASSERT_TRUE(waitUntilEnded());
    EXPECT_EQ(stateChanges, (std::vector<bool> { true, false }));
    EXPECT_EQ(input.monitorCount(), 0u);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !bar && !border; }));
    // The file is moved into place once the writer has finished, after the session ended;
    // a loaded machine takes its time.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !history.empty(); }, 30000))
        << (toasts.empty() ? std::string("no toast") : toasts.back().text.toStdString());
    ASSERT_EQ(savedFiles().size(), 1);
    // No filename template is set here, so the name has the built-in form with two groups of six
    // digits.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^vistel-rec-\\d{6}-\\d{6}\\.mp4$")).match(savedFiles().front()).hasMatch())
        << savedFiles().front().toStdString();
    ASSERT_EQ(history.size(), 1u);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(
        toasts.back().text, Localizer::string(QStringLiteral("recordingSaved")).arg(QStringLiteral("~/Videos/rec")));
    EXPECT_TRUE(filesLeft().isEmpty());
}

// One way of pressing Escape. Each entry in presses is one key press with its modifier bits, 0 for
// none. With cancelled false the key must have no effect: the recording goes on or, with
// stopFirst, is saved as usual.
struct EscapeCase {
    const char* name;
    std::vector<quint32> presses;
    bool stopFirst;
    bool cancelled;
};

TEST_F(RecordingSessionTest, OnlyAPlainEscapeWhileRecordingCancelsAndOnlyOnce)
{
    using M = GlobalInputMonitor::Modifier;
    // The modifier names are not those on the keys: as the case names tell, command stands for
    // Ctrl, option for Alt and control for Super.
    const std::vector<EscapeCase> cases {
        { "plain", { 0 }, false, true },
        { "twice", { 0, 0 }, false, true },
        { "shift", { M::shift }, false, false },
        { "ctrl", { M::command }, false, false },
        { "alt", { M::option }, false, false },
        { "super", { M::control }, false, false },
        { "after stop", { 0 }, true, false },
    };
    for (const EscapeCase& c : cases) {
        // A fresh session for each case, so toasts, history and files start empty and can be
        // counted directly.
        RecordingSessionScenario scenario;
        scenario.SetUp();
        Defaults::setRecordingSavePreference(RecordingSavePreference::mp4);
        ASSERT_TRUE(scenario.begin()) << c.name;
        scenario.frame();
        if (c.stopFirst) {
            // The Escape follows with no events run in between. The stop that was asked for first
            // has to win, and the file has to be saved.
            scenario.session->stopRecording();
        }
        for (quint32 modifiers : c.presses) {
            scenario.input.pressEscape(modifiers);
        }
        // An ignored Escape leaves the recording running, so the test has to stop it; in the other
        // cases the end is already under way.
        if (!c.cancelled && !c.stopFirst) {
            EXPECT_TRUE(scenario.session->isRecording()) << c.name;
            scenario.session->stopRecording();
        }
        ASSERT_TRUE(scenario.waitUntilEnded()) << c.name;
        // A cancelled recording gets no history entry, so waiting for one would only run into the
        // time limit.
        if (!c.cancelled) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return !scenario.history.empty(); })) << c.name;
        }
        const bool cancelledToast = !scenario.toasts.empty()
            && scenario.toasts.back().text == Localizer::string(QStringLiteral("recordingCancelled"));
        EXPECT_EQ(cancelledToast, c.cancelled) << c.name;
        // The whole list is counted, because a look at the last toast alone would not show that a
        // second Escape had cancelled again.
        const long cancelToasts = std::count_if(scenario.toasts.begin(), scenario.toasts.end(),
            [](const Toast& t) { return t.text == Localizer::string(QStringLiteral("recordingCancelled")); });
        EXPECT_LE(cancelToasts, 1) << c.name;
        EXPECT_EQ(scenario.savedFiles().size(), c.cancelled ? 0 : 1) << c.name;
        EXPECT_TRUE(scenario.filesLeft().isEmpty()) << c.name;
        scenario.TearDown();
    }
}

TEST_F(RecordingSessionTest, AnEscapeForAnotherWindowOfOursIsThatWindowsAndOneForTheBarCancels)
{
    // Counts the Escape presses that get through to a widget. An Escape the session takes for
    // itself does not arrive here, which is how the test tells the two apart.
    struct Counter : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The event type is tested first and && stops there if it does not match, so the cast
            // to QKeyEvent is made only for a key press.
            seen += event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
            return false;
        }
    };
    const auto press = [](QWidget* target, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, modifiers);
        // sendEvent delivers before it returns, so the event can live on the stack and the
        // counters can be read straight afterwards.
        QCoreApplication::sendEvent(target, &event);
    };
    QWidget other;
    other.show();
    Counter toOther;
    other.installEventFilter(&toOther);
    ASSERT_TRUE(begin());
    frame();
    RecordingHUDPanel* bar = session->hudPanel();
    Counter toBar;
    bar->installEventFilter(&toBar);

    press(&other, Qt::NoModifier);
    EXPECT_EQ(toOther.seen, 1);
    // Escape with Shift is not a cancel, even on the bar: it passes through to the widget and the
    // recording goes on.
    press(bar, Qt::ShiftModifier);
    EXPECT_EQ(toBar.seen, 1);
    EXPECT_TRUE(session->isRecording());
    EXPECT_EQ(session->engine()->state(), RecordingEngine::State::recording);

    // The plain Escape on the bar is taken before the counter sees it, so the count stays at 1
    // while the recording is cancelled.
    press(bar, Qt::NoModifier);
    EXPECT_EQ(toBar.seen, 1) << "the session's own";
    ASSERT_TRUE(waitUntilEnded());
    EXPECT_EQ(toasts.back().text, Localizer::string(QStringLiteral("recordingCancelled")));
}

TEST_F(RecordingSessionTest, ProgressUpdatesTheTimeAndFollowsTheAreaUntilTheBarIsDragged)
{
    ASSERT_TRUE(begin());
    RecordingHUDPanel* bar = session->hudPanel();
    // Moved without being marked as dragged, the bar is put back at its place over the area by a
    // later progress update.
    bar->move(10, 10);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bar->screenOrigin() == QPointF(276, 408); }));
    // From here on the position counts as the user's own, and progress must leave it alone.
    bar->markDragged();
    bar->move(10, 10);
    // Moves the fake clock, so no real time has to pass. The wait for "00:03" also proves that a
    // progress update has run; without it the position check that follows would pass even if
    // nothing had happened.
    clockNs += 3 * second;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bar->timeLabel()->text() == QStringLiteral("00:03"); }));
    EXPECT_EQ(bar->pos(), QPoint(10, 10));
    session->stopRecording();
    ASSERT_TRUE(waitUntilEnded());
}

TEST_F(RecordingSessionTest, TheDeviceMenuChecksTheStoredDeviceAndItsDefaultEntryRemovesTheKey)
{
    ASSERT_TRUE(begin());
    RecordingHUDPanel* bar = session->hudPanel();
    // Builds a new menu for each look, so the ticks reflect the settings as they are at that
    // moment. The caller owns the menu, hence the unique_ptr. Returning a list shows both a
    // missing tick and a second one.
    const auto checked = [&] {
        std::unique_ptr<QMenu> menu(bar->makeMicrophoneDeviceMenu());
        QStringList titles;
        for (QAction* action : menu->actions()) {
            if (action->isChecked()) {
                titles << action->text();
            }
        }
        return titles;
    };
    const QString byDefault = Localizer::string(QStringLiteral("recordingMicrophoneDeviceDefault"));
    EXPECT_EQ(checked(), QStringList { byDefault });

    std::unique_ptr<QMenu> menu(bar->makeMicrophoneDeviceMenu());
    // Default, separator, then the devices sorted by name.
    ASSERT_EQ(menu->actions().size(), 4);
    // Index 0 is the default entry and 1 the separator, so 2 is the first of the two devices.
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Desk microphone"));
    menu->actions()[2]->trigger();
    EXPECT_EQ(Defaults::recordingMicrophoneDeviceUID(), std::optional<QString>(QStringLiteral("desk-mic")));
    EXPECT_EQ(
        session->engine()->audioOptions().microphoneDeviceUID, std::optional<QString>(QStringLiteral("desk-mic")));
    EXPECT_EQ(checked(), QStringList { QStringLiteral("Desk microphone") });

    // A stored device that is not plugged in ticks nothing, not even the default entry, as the
    // stored choice is still another one.
    Defaults::setRecordingMicrophoneDeviceUID(QStringLiteral("unplugged"));
    EXPECT_TRUE(checked().isEmpty());

    std::unique_ptr<QMenu> again(bar->makeMicrophoneDeviceMenu());
    // Choosing the default removes the stored value altogether, so has_value() is false and not
    // just the text empty.
    again->actions()[0]->trigger();
    EXPECT_FALSE(Defaults::recordingMicrophoneDeviceUID().has_value());
    EXPECT_EQ(checked(), QStringList { byDefault });
    session->stopRecording();
    ASSERT_TRUE(waitUntilEnded());
}

TEST_F(RecordingSessionTest, TheMicrophoneToggleFollowsThePermission)
{
    // The answer is set only for the undetermined cases, where the click leads to a request. The
    // fields setting and barShowsOn tell what must hold after the click and, where there is one,
    // the answer. The alert belongs to a permission denied earlier, not to a fresh no.
    struct Case {
        const char* name;
        Status status;
        std::optional<bool> answer;
        bool setting;
        bool barShowsOn;
        int alerts;
    };
    for (const Case& c : { Case { "granted", Status::granted, std::nullopt, true, true, 0 },
             Case { "denied", Status::denied, std::nullopt, false, false, 1 },
             Case { "asked, yes", Status::undetermined, true, true, true, 0 },
             Case { "asked, no", Status::undetermined, false, false, false, 0 } }) {
        RecordingSessionScenario scenario;
        scenario.SetUp();
        scenario.permission.current = c.status;
        ASSERT_TRUE(scenario.begin()) << c.name;
        RecordingHUDPanel* bar = scenario.session->hudPanel();
        bar->microphoneButton()->click();
        if (c.answer) {
            // Until the answer the bar shows it on and the setting is untouched.
            EXPECT_TRUE(bar->microphoneEnabled()) << c.name;
            EXPECT_FALSE(Defaults::recordingMicrophoneEnabled()) << c.name;
            ASSERT_TRUE(scenario.permission.pending) << c.name;
            // Plays the user's reply to the request that the click left waiting.
            scenario.permission.pending(*c.answer);
        }
        EXPECT_EQ(Defaults::recordingMicrophoneEnabled(), c.setting) << c.name;
        EXPECT_EQ(bar->microphoneEnabled(), c.barShowsOn) << c.name;
        EXPECT_EQ(scenario.deniedAlerts, c.alerts) << c.name;
        // In the cases that ended switched on this click turns the microphone off; in the others
        // the setting was off already. Either way it must now read off.
        bar->microphoneButton()->click();
        EXPECT_FALSE(Defaults::recordingMicrophoneEnabled()) << c.name;
        scenario.session->stopRecording();
        ASSERT_TRUE(scenario.waitUntilEnded()) << c.name;
        scenario.TearDown();
    }
}

TEST_F(RecordingSessionTest, AudioFailuresRestoreTheBarAndTheSettingsWithAToast)
{
    Defaults::setRecordingSystemAudioEnabled(true);
    Defaults::setRecordingMicrophoneEnabled(true);
    ASSERT_TRUE(begin());
    RecordingHUDPanel* bar = session->hudPanel();
    // The engine's callback is called by hand to stand for a failed device. Only the microphone
    // may be switched off by it; system audio keeps its state in the bar.
    session->engine()->onMicrophoneCaptureFailed();
    EXPECT_FALSE(Defaults::recordingMicrophoneEnabled());
    EXPECT_FALSE(bar->microphoneEnabled());
    EXPECT_TRUE(bar->systemAudioEnabled());
    EXPECT_EQ(toasts.back().text, Localizer::string(QStringLiteral("recordingMicrophoneStartFailed")));
    EXPECT_EQ(toasts.back().durationS, 1.5);
    // Called with false, after which both the setting and the bar have to show system audio as
    // off.
    session->engine()->onSystemAudioConfigurationFailed(false);
    EXPECT_FALSE(Defaults::recordingSystemAudioEnabled());
    EXPECT_FALSE(bar->systemAudioEnabled());
    EXPECT_EQ(toasts.back().text, Localizer::string(QStringLiteral("recordingSystemAudioChangeFailed")));
    session->stopRecording();
    ASSERT_TRUE(waitUntilEnded());
}

TEST_F(RecordingSessionTest, FailedRecordingsShowTheirReason)
{
    // The disk fills after two frames: the recording ends by itself, what was
    // written is saved, and the toast says why it ended.
    Defaults::setRecordingSavePreference(RecordingSavePreference::mp4);
    behaviour.fullAfterFrames = 2;
    ASSERT_TRUE(begin());
    frame();
    frame();
    // With room for two frames, this third one meets the full disk. Nobody calls stopRecording
    // here: the failure alone has to end the recording.
    deliverFrame();
    ASSERT_TRUE(waitUntilEnded());
    EXPECT_EQ(
        toasts.back().text, Localizer::string(QStringLiteral("recordingEndedEarly")).arg(behaviour.writeErrorText));
    EXPECT_EQ(toasts.back().durationS, 3.5);
    EXPECT_EQ(savedFiles().size(), 1);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_TRUE(filesLeft().isEmpty());

    // Stopped before any frame: neither file nor error comes back.
    behaviour.fullAfterFrames.reset();
    // The same session is used again, which also shows that a recording ended by a failure does
    // not keep the next one from starting.
    ASSERT_TRUE(begin());
    session->stopRecording();
    ASSERT_TRUE(waitUntilEnded());
    EXPECT_EQ(toasts.back().text,
        Localizer::string(QStringLiteral("recordingFailed"))
            .arg(RecordingError(RecordingError::Kind::noFrames).message()));
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(RecordingSessionTest, OurFloatingWindowsStayOutOfTheAreaFromTheFirstFrameToTheEnd)
{
    // The field end is the action that brings the recording to its end. The area has to be let go
    // whichever way that happens, even when the session is destroyed in the middle.
    struct Case {
        const char* name;
        std::function<void(RecordingSessionScenario&)> end;
        // The disk is full after the first frame.
        bool diskFills = false;
    };
    const std::vector<Case> cases {
        { "stopped", [](RecordingSessionScenario& s) { s.session->stopRecording(); } },
        { "cancelled", [](RecordingSessionScenario& s) { s.input.pressEscape(); } },
        { "failed", [](RecordingSessionScenario& s) { s.deliverFrame(); }, true },
        { "closed with the program", [](RecordingSessionScenario& s) { s.session.reset(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSessionScenario scenario;
        scenario.SetUp();
        Defaults::setRecordingSavePreference(RecordingSavePreference::mp4);
        if (c.diskFills) {
            // The first frame still fits; the one delivered by the "failed" case's end action does
            // not.
            scenario.behaviour.fullAfterFrames = 1;
        }
        ASSERT_TRUE(scenario.begin());
        // The recorded area reaches up to 100 + 300 = 400, so counted from the top of the screen
        // it begins at 900 - 400 = 500.
        scenario.frame();
        // The area in Qt's coordinates: the screen is 900 high.
        EXPECT_EQ(scenario.keptAreas, std::vector<QRectF> { QRectF(100, 500, 400, 300) });
        EXPECT_EQ(scenario.releasedAreas, 0);
        c.end(scenario);
        // The last case has destroyed the session, so the null test has to come first;
        // waitUntilEnded would otherwise go through a null pointer.
        ASSERT_TRUE(!scenario.session || scenario.waitUntilEnded());
        EXPECT_EQ(scenario.releasedAreas, 1);
        EXPECT_EQ(scenario.keptAreas.size(), 1u);
        scenario.TearDown();
    }
}

} // namespace

namespace {

// Areas that leave little or no room beside them. beginWhole does not use begin(), since that
// waits until the grab runs and the tests also look at the time before it.
class RecordingWithoutRoomTest : public RecordingSessionFixture {
protected:
    // The whole of the only screen: no room for the bar anywhere.
    void beginWhole() { session->beginRecording(QRectF(0, 0, 1440, 900), screen()); }
};

TEST_F(RecordingWithoutRoomTest, TheTrayMenuTakesTheBarsControlsAndTheFirstFrameWaitsForTheNotice)
{
    Defaults::setRecordingSavePreference(RecordingSavePreference::mp4);
    beginWhole();
    EXPECT_EQ(session->hudPanel(), nullptr);
    RecordingTrayMenu* menu = session->trayMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(trayMenus, std::vector<QMenu*> { menu });
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text,
        Localizer::string(QStringLiteral("recordingControlsInTray")).arg(QStringLiteral("Ctrl+Shift+A")));
    // Nothing is grabbed while the notice is on the screen, and the notice
    // stands where the recording will be.
    EXPECT_TRUE(session->isWaitingToStart());
    EXPECT_EQ(streams->startCount(), 0);
    EXPECT_TRUE(keptAreas.empty());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return streams->runningCount() == 1; }));
    EXPECT_FALSE(session->isWaitingToStart());
    // The whole screen is the same rectangle in both directions: 900 - (0 + 900) = 0. The area is
    // kept clear only from the real start on, not during the notice.
    EXPECT_EQ(keptAreas, std::vector<QRectF> { QRectF(0, 0, 1440, 900) });
    frame();

    // The elapsed time is looked for within the item's text, as the entry may hold other words
    // too.
    clockNs += 2 * second;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return menu->elapsedItem()->text().contains(QStringLiteral("00:02")); }));
    EXPECT_EQ(menu->pauseItem()->text(), Localizer::string(QStringLiteral("recordingPause")));
    // The pause item is one switch whose text names the next action. The menu changes only once
    // the pause has taken effect, so the test waits before it reads the text or triggers it again.
    menu->pauseItem()->trigger();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return menu->isPaused(); }));
    EXPECT_EQ(menu->pauseItem()->text(), Localizer::string(QStringLiteral("recordingResume")));
    menu->pauseItem()->trigger();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !menu->isPaused(); }));
    frame();
    menu->stopItem()->trigger();
    ASSERT_TRUE(waitUntilEnded());
    // The tray's own menu is back.
    EXPECT_EQ(trayMenus, (std::vector<QMenu*> { menu, nullptr }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !history.empty(); }, 30000));
}

TEST_F(RecordingWithoutRoomTest, StopOrEscapeDuringTheNoticeCancelsBeforeAnyFrame)
{
    for (const bool escape : { false, true }) {
        RecordingSessionScenario scenario;
        scenario.SetUp();
        // Without a tray only the hot key is left to stop it.
        scenario.trayAvailable = false;
        scenario.session->beginRecording(QRectF(0, 0, 1440, 900), scenario.screen());
        ASSERT_TRUE(scenario.session->isWaitingToStart());
        ASSERT_FALSE(scenario.toasts.empty());
        EXPECT_EQ(scenario.toasts.back().text,
            Localizer::string(QStringLiteral("recordingControlsShortcutOnly")).arg(QStringLiteral("Ctrl+Shift+A")));
        // Both ways out are tried and checked at once, without running events. No frame exists
        // yet, so even a plain stop ends as a cancel and there is no file to wait for.
        if (escape) {
            scenario.input.pressEscape(0);
        } else {
            scenario.session->stopRecording();
        }
        EXPECT_FALSE(scenario.session->isRecording()) << escape;
        EXPECT_EQ(scenario.toasts.back().text, Localizer::string(QStringLiteral("recordingCancelled"))) << escape;
        // The tray is given its own menu back even though it reported that it could not show ours.
        EXPECT_EQ(scenario.trayMenus.back(), nullptr) << escape;
        EXPECT_EQ(scenario.stateChanges, (std::vector<bool> { true, false })) << escape;
        // The start that was due is called off.
        EXPECT_FALSE(scenario.session->isWaitingToStart()) << escape;
        EXPECT_EQ(scenario.streams->startCount(), 0) << escape;
        EXPECT_TRUE(scenario.keptAreas.empty()) << escape;
        scenario.TearDown();
    }
}

TEST_F(RecordingWithoutRoomTest, ABarWithRoomStaysOutOfTheAreaAndItsDeviceMenuToo)
{
    // Room only in the strip left of the area.
    const QRectF area(300, 0, 1140, 900);
    session->beginRecording(area, screen());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return streams->runningCount() == 1; }));
    RecordingHUDPanel* bar = session->hudPanel();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(session->trayMenu(), nullptr);
    const QRectF barFrame(bar->screenOrigin(), QSizeF(bar->size()));
    // The area is grown by 8 on each side, so the bar has to keep that distance as well. The strip
    // is then 300 - 8 = 292 wide, enough for a bar of 216.
    EXPECT_FALSE(barFrame.intersects(area.adjusted(-8, -8, 8, 8))) << barFrame.x() << "," << barFrame.y();
    EXPECT_EQ(bar->microphoneButton()->keptClearArea, std::optional<QRectF>(area));
    EXPECT_TRUE(toasts.empty());
    // Dropped down from the bar the device menu would cover the area.
    QTest::mousePress(bar->microphoneButton(), Qt::RightButton);
    QMenu* menu = bar->microphoneButton()->openMenu();
    ASSERT_NE(menu, nullptr);
    // The menu's geometry is only read once it is on the screen, since its place is settled when
    // it is shown.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return menu->isVisible(); }));
    // The menu reports Qt's coordinates, so its frame is flipped to count y upwards before it is
    // compared with the area.
    const QRectF menuFrame = YUpGeometry::globalToScreen(QRectF(menu->geometry()));
    EXPECT_FALSE(menuFrame.intersects(area)) << menuFrame.x() << "," << menuFrame.y() << " " << menuFrame.width();
    menu->close();
    session->stopRecording();
    ASSERT_TRUE(waitUntilEnded());
}

// A window of ours asked for while recording (the settings, say): one in the
// area goes beside it, one clear of it stays, one that fits nowhere is left
// for later; without a recording nothing moves.
TEST_F(RecordingWithoutRoomTest, AWindowOfOursGoesBesideTheAreaStaysWhereItIsClearOrWaits)
{
    // Room only in the strip left of the area, 292 points wide.
    const QRectF area(300, 0, 1140, 900);
    // The field placed is the answer expected from keepOutOfRecording: false means the window fits
    // nowhere and stays where it was. An empty position asks only that the window stands beside
    // the area and wholly on the screen, wherever that is.
    struct Case {
        const char* what;
        QRect window;
        bool recording;
        bool placed;
        std::optional<QPoint> at;
    };
    // With 292 points of room, a window 200 wide fits and one 400 wide does not. The second window
    // ends at x 220, already clear of the area, so it must not move. Without a recording even a
    // window inside the area stays, and the answer is true.
    const Case cases[] = {
        { "in the area", QRect(700, 300, 200, 300), true, true, std::nullopt },
        { "clear of the area", QRect(20, 100, 200, 300), true, true, QPoint(20, 100) },
        { "wider than the room", QRect(700, 300, 400, 300), true, false, QPoint(700, 300) },
        { "without a recording", QRect(700, 300, 200, 300), false, true, QPoint(700, 300) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.recording) {
            session->beginRecording(area, screen());
            ASSERT_TRUE(TestSupport::waitUntil([&] { return streams->runningCount() == 1; }));
        }
        QWidget window;
        window.setGeometry(c.window);
        EXPECT_EQ(session->keepOutOfRecording(&window), c.placed);
        if (c.at) {
            EXPECT_EQ(window.pos(), *c.at);
        } else {
            // frameGeometry counts y downwards, so it is flipped before the comparison with the
            // area.
            const QRectF placed = YUpGeometry::globalToScreen(QRectF(window.frameGeometry()));
            EXPECT_FALSE(placed.intersects(area.adjusted(-8, -8, 8, 8))) << placed.x() << ',' << placed.y();
            EXPECT_TRUE(QRectF(0, 0, 1440, 900).contains(placed));
        }
        // The cases share one session, and a begin during a recording is ignored, so each
        // recording has to end before the next case starts.
        if (c.recording) {
            session->stopRecording();
            ASSERT_TRUE(waitUntilEnded());
        }
    }
}

} // namespace
