/*
 * Declares the shared base of the overlay session tests: a snapshot source that the test operates
 * by hand, and a fixture holding everything a controller needs. Some members are inputs that tests
 * set, others are logs filled by the services and callbacks. The session works through pointers to
 * these members, so their order and lifetime matter.
 */
#pragma once

#include "Capture/Overlay/CursorChipWindow.h"
#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Overlay/OverlayWindowController.h"
#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/ScreenSnapshotProviding.h"
#include "Platform/Fakes/FakeGlobalInputMonitor.h"
#include "Platform/Fakes/ScriptedOwnWindowPresses.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "support/TestSupport.h"
#include "support/overlay/RecordingEditWindowController.h"
#include "support/overlay/RecordingOCRTranslatePanel.h"
#include "support/overlay/RecordingPinLauncher.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace OverlaySessionTest {

// Snapshots that arrive when the test sends them.
class FakeSnapshotProvider final : public ScreenSnapshotProviding {
public:
    void prewarm() override { }
    void invalidateAndPrewarm(const std::set<quint32>&) override { }
    CancelFunction capture(const std::vector<ScreenSnapshotTarget>& requested, const std::set<quint32>&,
        EventHandler eventHandler) override;

    // A display's snapshot in one colour, at the size of its target.
    void sendImage(quint32 displayID, QColor color);
    void sendFailure(quint32 displayID);
    void sendFinished();

    // The targets of the latest capture() call, which sendImage() searches for the display and its
    // size.
    std::vector<ScreenSnapshotTarget> targets;
    int captures = 0;
    int cancellations = 0;

private:
    // Empty before the first capture and after a cancel; the send functions check for that and do
    // nothing.
    EventHandler handler_;
};

// Two offscreen screens: the primary (display 1) and one above it (display 2).
class OverlaySessionFixture : public ::testing::Test {
public:
    using Action = OverlayWindowController::PostCaptureAction;

    void SetUp() override;
    void TearDown() override;

    // The result holds pointers to members and lambdas over this fixture, so it must not be used
    // after the fixture is gone.
    OverlaySessionServices services();
    OverlayWindowController::Callbacks callbacks();
    // A plain capture session, activated.
    OverlayWindowController& start(Action action);
    void deliverSnapshots(QColor color = Qt::darkCyan);

    // Null when the display has no active selection view.
    SelectionView* viewOn(quint32 displayID) const;
    QScreen* screenOf(quint32 displayID) const;
    // A drag in the view's y-up points.
    void drag(SelectionView* view, QPointF from, QPointF to);
    void sendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);
    void pointAt(quint32 displayID, QPointF viewPoint);
    bool panelsRecycled() const;

    // First member, so it is constructed before all the others and destroyed after them, the
    // session included.
    TestSupport::ScopedDefaults defaults;
    std::map<const QScreen*, quint32> ids;
    std::unique_ptr<OverlayPanelPool> pool;
    FakeSnapshotProvider snapshots;
    FakeGlobalInputMonitor input;
    // Which window of ours the presses heard by `input` went to.
    ScriptedOwnWindowPresses ownPresses;
    FakePasteboard pasteboard;
    // Shared with the editor factory, so the log and its setups can still be read after an editor
    // or a whole session has ended.
    std::shared_ptr<TestSupport::RecordingEditWindowController::Log> editors
        = std::make_shared<TestSupport::RecordingEditWindowController::Log>();
    TestSupport::RecordingPinLauncher pins;
    TestSupport::RecordingOCRTranslatePanel recognitionPanel;
    std::vector<DetectedWindow> windows;
    std::vector<std::pair<quint32, QSizeF>> windowLoads;
    // Left empty, window image loads are still logged in windowLoads but return no image.
    std::function<std::optional<PointImage>(quint32, QSizeF)> windowImage;
    std::function<QString(const QImage&)> recognizedText;
    std::vector<QString> historyColors;
    std::vector<HistoryEntry> historyEntries;
    // Local file paths, not URLs, because the favourite check converts with toLocalFile().
    std::set<QString> favourites;
    bool samplerActive = false;

    std::vector<std::optional<PointImage>> completions;
    // One word per callback in order of arrival: complete, record, focus or suspend.
    std::vector<std::string> ownerCalls;
    std::vector<std::pair<QRectF, QScreen*>> recordings;
    std::vector<OverlayWindowController::SuspendedEditDraft> suspensions;
    int focusReturns = 0;
    int firstFrames = 0;
    // Guarded pointers, since a panel may be deleted while the test still lists it.
    std::vector<QPointer<OverlayPanel>> leasedPanels;
    // Last member, so even without TearDown() it would be destroyed before everything it points
    // to.
    std::unique_ptr<OverlayWindowController> session;
};

} // namespace OverlaySessionTest
