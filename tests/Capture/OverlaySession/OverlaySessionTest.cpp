/*
 * Runs a capture session over two displays and checks what it reports to its owner. A test starts
 * the session for an action, sends it snapshots by hand, then drags, presses a key or changes the
 * displays, and reads the fixture's records: editor setups, completions and the ordered owner
 * calls. Because snapshots arrive when the test sends them, a selection can be made before, after
 * or without its display's image. Cancelling by key or click, and failing to get a snapshot, are
 * both expected to give "complete" followed by "focus".
 */
#include "OverlaySessionFixture.h"

#include "UI/ToastWindow.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace OverlaySessionTest {
namespace {

using Session = OverlaySessionFixture;

TEST_F(Session, EveryDisplayFreezesAndADragOpensTheEditorWithItsThreeRectangles)
{
    OverlayWindowController& overlay = start(Action::edit);
    ASSERT_EQ(overlay.windows().size(), 2u);
    // Nothing of ours may be on screen while the displays are grabbed.
    for (const auto& panel : overlay.windows()) {
        EXPECT_FALSE(panel->isVisible());
    }
    ASSERT_EQ(snapshots.targets.size(), 2u);
    EXPECT_EQ(snapshots.targets[1].bounds, QRectF(-1280, -300, 1280, 800));
    deliverSnapshots(Qt::darkCyan);
    for (const auto& panel : overlay.windows()) {
        EXPECT_TRUE(panel->isVisible());
    }

    SelectionView* left = viewOn(2);
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->backgroundSnapshot().isNull());
    // The view and the screen count y upwards, the capture rectangle downwards from the primary's
    // top. Display 2 covers y -300 to 500 and the primary is 900 high, so the drag's lower edge
    // becomes 900 - 500 + 600 = 1000 on the screen, and its upper edge -300 + 800 - 750 = -250 for
    // the capture.
    drag(left, { 100, 600 }, { 300, 750 });

    ASSERT_EQ(editors->setups.size(), 1u);
    const EditWindowControllerSetup& setup = editors->setups[0];
    EXPECT_EQ(setup.selectionViewRect, QRectF(100, 600, 200, 150));
    // Left of the primary and reaching above it: y-up screen coordinates
    // above the primary's height, a capture rectangle with a negative y.
    EXPECT_EQ(setup.selectionRect, QRectF(-1180, 1000, 200, 150));
    EXPECT_EQ(setup.captureRect, QRectF(-1180, -250, 200, 150));
    EXPECT_EQ(setup.screen, screenOf(2));
    EXPECT_EQ(setup.hostSelectionView, left);
    ASSERT_TRUE(setup.preSnapshot);
    EXPECT_EQ(setup.preSnapshot->pointSize, QSizeF(1280, 800));
    EXPECT_FALSE(setup.overrideBaseImage);
    EXPECT_FALSE(setup.isWindowCapture);
    EXPECT_EQ(editors->calls, (std::vector<std::string> { "show" }));
    // The other display's panel goes away; the selection's own stays.
    EXPECT_FALSE(viewOn(1)->window()->isVisible());
    EXPECT_TRUE(left->window()->isVisible());

    // The editor's result ends the session and reaches the owner.
    editors->current->result = PointImage::fromPixels(QImage(20, 10, QImage::Format_ARGB32));
    editors->current->confirm();
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0]);
    EXPECT_EQ(completions[0]->pixelSize(), QSize(20, 10));
    EXPECT_TRUE(overlay.isCaptureSessionEnded());
    EXPECT_TRUE(panelsRecycled());
    EXPECT_EQ(focusReturns, 0) << "the editor returns the focus itself";
}

// Own and foreign input reach the same end by different roads. Input on our view cancels by
// itself, while input heard on the desktop needs an answer first; the answer 0, none of our
// windows, lets the cancel go ahead.
TEST_F(Session, EscapeAndRightClicksCancelOnceWithFocusReturn)
{
    struct Case {
        const char* name;
        bool foreign;
        std::function<void(Session&)> act;
    };
    const Case cases[] = {
        { "Escape", false, [](Session& t) { t.sendKey(Qt::Key_Escape); } },
        { "right click", false,
            [](Session& t) { QTest::mouseClick(t.viewOn(1), Qt::RightButton, Qt::NoModifier, QPoint(50, 50)); } },
        { "Escape sent to another program", true,
            [](Session& t) {
                t.input.pressEscape();
                t.ownPresses.answerAll(0);
            } },
        { "right click at another program", true,
            [](Session& t) {
                t.input.pressButton(3);
                t.ownPresses.answerAll(0);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        completions.clear();
        // The cases share one fixture. Without this, the calls left by the case before would
        // satisfy the wait below at once.
        ownerCalls.clear();
        leasedPanels.clear();
        focusReturns = 0;
        start(Action::edit);
        deliverSnapshots();
        if (c.foreign) {
            // Input meant for another program: none of our windows has it.
            QApplication::setActiveWindow(nullptr);
            for (const auto& panel : session->windows()) {
                panel->hide();
            }
        }
        c.act(*this);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !ownerCalls.empty(); }));
        EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete", "focus" }));
        ASSERT_EQ(completions.size(), 1u);
        EXPECT_FALSE(completions[0]);
        EXPECT_TRUE(panelsRecycled());
        session->cancel();
        EXPECT_EQ(completions.size(), 1u) << "a second cancel does nothing";
    }
}

// A press heard on the desktop is at first only an open question. A nonzero window as the answer
// leaves the session running, and an answer that arrives after a cancel must not complete it a
// second time.
TEST_F(Session, EscapeAndRightClicksHeardOnTheDesktopWaitForWhereTheyWent)
{
    using Kind = OwnWindowPresses::Kind;
    struct Case {
        const char* name;
        std::function<void(Session&)> press;
        Kind kind;
    };
    const Case cases[] = {
        { "Escape", [](Session& t) { t.input.pressEscape(); }, Kind::key },
        { "right click", [](Session& t) { t.input.pressButton(3); }, Kind::button },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        completions.clear();
        start(Action::edit);
        deliverSnapshots();
        c.press(*this);
        EXPECT_EQ(ownPresses.openKinds(), (std::vector<Kind> { c.kind }));
        EXPECT_TRUE(completions.empty()) << "not before it is known where the press went";
        // A menu or dialog of ours got it: it is theirs.
        constexpr quintptr aMenuOfOurs = 0x4a00007;
        ownPresses.answerAll(aMenuOfOurs);
        EXPECT_TRUE(completions.empty());

        c.press(*this);
        session->cancel();
        ASSERT_EQ(completions.size(), 1u);
        ownPresses.answerAll(0);
        EXPECT_EQ(completions.size(), 1u) << "an answer due after the session ended does nothing";
        session.reset();
    }
}

TEST_F(Session, FirstFrameIsReportedOnceForThePointersDisplay)
{
    // The pointer is put on display 2 before the start, so that display 1's image, sent first, is
    // a first frame in the wrong place.
    QCursor::setPos(screenOf(2)->geometry().center());
    start(Action::edit);
    snapshots.sendImage(1, Qt::gray);
    // The primary shows its first frame; it is not the pointer's display.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return viewOn(1)->window()->isVisible(); }));
    const QPointer<OverlayPanel> primary = qobject_cast<OverlayPanel*>(viewOn(1)->window());
    // Visible is not enough: until the primary has presented a surface, a count of zero could just
    // mean that no frame was out yet.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return primary->presentedSurface().has_value(); }));
    EXPECT_EQ(firstFrames, 0);
    snapshots.sendImage(2, Qt::gray);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return firstFrames == 1; }));
    snapshots.sendFinished();
    QTest::qWait(50);
    EXPECT_EQ(firstFrames, 1);
}

TEST_F(Session, ASelectionWaitsForItsDisplaysSnapshot)
{
    start(Action::edit);
    // The delay of 3 seconds below lies between these two limits, so the selection survives only
    // if its wait is measured against the 8 seconds for snapshots and not the 2 for a window's
    // image.
    EXPECT_EQ(session->snapshotTimeoutS, 8);
    EXPECT_EQ(session->windowCaptureTimeoutS, 2);
    SelectionView* primary = viewOn(1);
    primary->updateSelectionRect(QRectF(10, 10, 100, 100));
    // Completed by a direct call instead of a drag, because the panels are still hidden while no
    // snapshot has arrived.
    session->selectionDidComplete(QRectF(10, 10, 100, 100), primary, false, std::nullopt);
    EXPECT_TRUE(session->isWaitingForSnapshot());
    EXPECT_FALSE(primary->selectionInteractionEnabled());

    // Three seconds later the snapshot comes and the selection goes on.
    QTimer::singleShot(3000, [this] { snapshots.sendImage(1, Qt::red); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !editors->setups.empty(); }, 30000));
    EXPECT_TRUE(primary->selectionInteractionEnabled());
    ASSERT_TRUE(editors->setups[0].preSnapshot);
    EXPECT_TRUE(completions.empty());
}

TEST_F(Session, ASelectionWhoseSnapshotNeverComesFailsAtTheDeadline)
{
    QElapsedTimer clock;
    clock.start();
    start(Action::edit);
    SelectionView* primary = viewOn(1);
    session->selectionDidComplete(QRectF(10, 10, 100, 100), primary, false, std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !completions.empty(); }, 30000));
    // The clock started before the session, so it covers the whole wait. The bound leaves 100 ms
    // of slack below the 8 second limit and still catches a session that gives up early.
    EXPECT_GE(clock.elapsed(), 7900);
    EXPECT_FALSE(completions[0]);
    EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete", "focus" }));
    EXPECT_EQ(snapshots.cancellations, 1);
    ASSERT_NE(ToastWindow::current(), nullptr);
    EXPECT_EQ(ToastWindow::current()->message(), QStringLiteral("Could not capture the screen"));
    EXPECT_TRUE(panelsRecycled());
}

TEST_F(Session, LateAndRepeatedSnapshotEventsAreIgnored)
{
    start(Action::edit);
    deliverSnapshots(Qt::blue);
    // Display 1 already holds its blue image. Were this red one accepted, the picture would change
    // under the user's selection, and the corner pixel read below would show it.
    snapshots.sendImage(1, Qt::red);
    QTest::qWait(20);
    ASSERT_TRUE(viewOn(1));
    EXPECT_EQ(viewOn(1)->backgroundSnapshot().pixels.pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(Session, AFailedDisplayStillShowsItsPanelButItsSelectionFails)
{
    start(Action::edit);
    snapshots.sendImage(2, Qt::gray);
    snapshots.sendFailure(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return viewOn(1)->window()->isVisible(); }));
    drag(viewOn(1), { 10, 10 }, { 200, 200 });
    EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete", "focus" }));
    EXPECT_TRUE(editors->setups.empty());
}

TEST_F(Session, RecordingHandsOverTheAreaAfterTheSessionEnds)
{
    start(Action::record);
    EXPECT_EQ(snapshots.captures, 0) << "a recording needs no frozen screen";
    ASSERT_NE(session->chipWindow(), nullptr);
    EXPECT_EQ(session->chipWindow()->text(), QStringLiteral("Drag to record · R: aspect ratio free"));
    drag(viewOn(1), { 10, 20 }, { 110, 220 });
    EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete", "record" }));
    ASSERT_EQ(recordings.size(), 1u);
    // The primary's lower left corner is the origin of the screen coordinates, so the drag from
    // 10, 20 to 110, 220 comes out unshifted as an area of 100 by 200.
    EXPECT_EQ(recordings[0].first, QRectF(10, 20, 100, 200));
    EXPECT_EQ(recordings[0].second, screenOf(1));
}

TEST_F(Session, ADisplayChangeCancelsSelectingButNotEditing)
{
    start(Action::edit);
    deliverSnapshots();
    drag(viewOn(1), { 10, 10 }, { 200, 200 });
    session->screenParametersDidChange();
    EXPECT_TRUE(completions.empty());
    // The records are cleared after the session is gone, so that nothing reported while it is
    // destroyed counts for the second half. The next session gets no drag and is therefore still
    // selecting.
    session.reset();
    completions.clear();
    start(Action::edit);
    session->screenParametersDidChange();
    EXPECT_EQ(completions.size(), 1u);
}

} // namespace
} // namespace OverlaySessionTest
