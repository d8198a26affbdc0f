/*
 * Supplies the surroundings in which the tests run a real overlay controller. services() hands the
 * controller fakes and lambdas that read the fixture's members, and callbacks() writes whatever it
 * reports back into the fixture's logs. A test sets members, calls start(), pushes snapshots by
 * hand, then sends mouse and key events to the selection views. The services and callbacks point
 * into the fixture, so the session has to end before the members it uses, which TearDown() sees
 * to.
 */
#include "OverlaySessionFixture.h"

#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"

#include <QCursor>
#include <QTest>

#include <mutex>

namespace OverlaySessionTest {

// Only stores the request; events flow later, when a test calls one of the send functions. The
// returned function captures this provider and drops the handler, after which further sends do
// nothing.
ScreenSnapshotProviding::CancelFunction FakeSnapshotProvider::capture(
    const std::vector<ScreenSnapshotTarget>& requested, const std::set<quint32>&, EventHandler eventHandler)
{
    targets = requested;
    handler_ = std::move(eventHandler);
    ++captures;
    return [this] {
        ++cancellations;
        handler_ = nullptr;
    };
}

void FakeSnapshotProvider::sendImage(quint32 displayID, QColor color)
{
    for (const auto& target : targets) {
        if (target.displayID == displayID && handler_) {
            // Targets are measured in points and images in pixels: a target of 800 x 600 at scale
            // 2 gets a 1600 x 1200 image.
            QImage image(target.bounds.size().toSize() * target.scale, QImage::Format_ARGB32_Premultiplied);
            image.fill(color);
            handler_(ScreenSnapshotEvent::makeImage(displayID, image));
        }
    }
}

// Unlike sendImage(), this does not check that the display was among the requested targets.
void FakeSnapshotProvider::sendFailure(quint32 displayID)
{
    if (handler_) {
        handler_(ScreenSnapshotEvent::makeFailure(displayID, nullptr));
    }
}

void FakeSnapshotProvider::sendFinished()
{
    if (handler_) {
        handler_(ScreenSnapshotEvent::makeFinished());
    }
}

namespace {

// Guards windowLoads and windowImage while the window image loader uses them.
std::mutex loadsLock;

} // namespace

void OverlaySessionFixture::SetUp()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "needs the two-screen offscreen configuration";
    // The screen order fixes the ids used throughout the tests: the first screen is display 1, the
    // second display 2.
    ids = { { screens[0], 1 }, { screens[1], 2 } };
    pool = std::make_unique<OverlayPanelPool>(OverlayPanelPool::Options {
        [this](const QScreen* screen) -> std::optional<quint32> {
            const auto it = ids.find(screen);
            return it == ids.end() ? std::nullopt : std::optional<quint32>(it->second);
        },
        [] { return QGuiApplication::screens(); },
        5000,
    });
    // Gives each test the same starting point, with the pointer in the middle of display 1.
    QCursor::setPos(screens[0]->geometry().center());
    recognizedText = [](const QImage&) { return QString(); };
}

void OverlaySessionFixture::TearDown()
{
    // The session goes first because its panels are leased from the pool, which is destroyed last.
    session.reset();
    ToastWindow::dismissForCaptureIfNeeded();
    pool.reset();
}

// Two members are copied here, windows and recognizedText, so a test must set them before it calls
// start(). The other lambdas read the fixture when they are called, so changes to samplerActive,
// historyEntries, favourites or windowImage take effect during a session.
OverlaySessionServices OverlaySessionFixture::services()
{
    OverlaySessionServices s;
    s.snapshotProvider = &snapshots;
    s.panelPool = pool.get();
    s.displayID = [this](const QScreen* screen) -> std::optional<quint32> {
        const auto it = ids.find(screen);
        return it == ids.end() ? std::nullopt : std::optional<quint32>(it->second);
    };
    const std::vector<DetectedWindow> listed = windows;
    s.windowSnapshotLoader = [listed](double) { return WindowDetector::SnapshotResult { listed, std::nullopt }; };
    s.focusSensitiveDisplays = [](const std::vector<ScreenSnapshotTarget>&) { return std::set<quint32>(); };
    s.windowImageLoader = [this](quint32 id, const QSizeF& size, const CancellationToken&) {
        std::function<std::optional<PointImage>(quint32, QSizeF)> image;
        {
            std::lock_guard lock(loadsLock);
            windowLoads.emplace_back(id, size);
            // Copied under the lock and called after its release, so a slow image function does
            // not block other loads.
            image = windowImage;
        }
        return image ? image(id, size) : std::nullopt;
    };
    s.inputMonitor = &input;
    s.ownPresses = &ownPresses;
    s.colorSamplerActive = [this] { return samplerActive; };
    // Fixed bindings, so the results do not depend on configured shortcuts. Comma and period
    // tolerate the keypad modifier, while save wants exactly Ctrl.
    s.matchesShortcut = [](const QKeyEvent& event, OverlayShortcut shortcut) {
        const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        switch (shortcut) {
        case OverlayShortcut::copy:
            return false;
        case OverlayShortcut::save:
            return event.key() == Qt::Key_S && event.modifiers() == Qt::ControlModifier;
        case OverlayShortcut::previousHistoryImage:
            return event.key() == Qt::Key_Comma && plain;
        case OverlayShortcut::nextHistoryImage:
            return event.key() == Qt::Key_Period && plain;
        }
        return false;
    };
    s.makeEditor = TestSupport::RecordingEditWindowController::factory(editors);
    s.pins = &pins;
    s.recognitionPanel = &recognitionPanel;
    // Calling an empty std::function throws; the default set in SetUp() keeps this copy callable.
    const auto recognize = recognizedText;
    s.recognizeText = [recognize](const QImage& image, const CancellationToken&) { return recognize(image); };
    s.historyImageEntries = [this] { return historyEntries; };
    s.isFavorite = [this](const QUrl& url) { return favourites.count(url.toLocalFile()) != 0; };
    s.addColorToHistory = [this](const QString& hex) { historyColors.push_back(hex); };
    s.pasteboard = &pasteboard;
    return s;
}

// Each callback stores its own details, and all but the first-frame one also add a word to
// ownerCalls, which lets a test check the order across different callbacks.
OverlayWindowController::Callbacks OverlaySessionFixture::callbacks()
{
    OverlayWindowController::Callbacks c;
    c.onComplete = [this](std::optional<PointImage> image) {
        completions.push_back(std::move(image));
        ownerCalls.emplace_back("complete");
    };
    c.onRecordingSelection = [this](const QRectF& rect, QScreen* screen) {
        recordings.emplace_back(rect, screen);
        ownerCalls.emplace_back("record");
    };
    c.onRequestFocusReturn = [this] {
        ++focusReturns;
        ownerCalls.emplace_back("focus");
    };
    c.onSuspend = [this](const OverlayWindowController::SuspendedEditDraft& draft) {
        suspensions.push_back(draft);
        ownerCalls.emplace_back("suspend");
    };
    c.onFirstFramePresented = [this] { ++firstFrames; };
    return c;
}

OverlayWindowController& OverlaySessionFixture::start(Action action)
{
    session = std::make_unique<OverlayWindowController>(services(), action, std::nullopt, callbacks());
    session->activate();
    // Remembered as they are now, because panelsRecycled() is asked after the session may have let
    // go of them. Panels from repeated starts add up.
    for (const auto& panel : session->windows()) {
        leasedPanels.push_back(panel);
    }
    return *session;
}

void OverlaySessionFixture::deliverSnapshots(QColor color)
{
    snapshots.sendImage(1, color);
    snapshots.sendImage(2, color);
    snapshots.sendFinished();
    // Snapshots are not necessarily applied by the time the sends return, so this waits for both.
    // A timeout is recorded as a failure but does not stop the test.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return session->appliedSnapshotCount() == 2; }));
}

SelectionView* OverlaySessionFixture::viewOn(quint32 displayID) const
{
    for (SelectionView* view : session->activeSelectionViews()) {
        // at() throws for a screen missing from ids, so a view on an unknown screen shows up as an
        // error and not as a wrong match.
        if (ids.at(view->window()->screen()) == displayID) {
            return view;
        }
    }
    return nullptr;
}

QScreen* OverlaySessionFixture::screenOf(quint32 displayID) const
{
    for (const auto& [screen, id] : ids) {
        if (id == displayID) {
            // The map keys are const pointers, while callers need the mutable QScreen that Qt
            // hands out.
            return const_cast<QScreen*>(screen);
        }
    }
    return nullptr;
}

void OverlaySessionFixture::drag(SelectionView* view, QPointF from, QPointF to)
{
    const QPoint a = view->widgetPoint(from).toPoint();
    const QPoint b = view->widgetPoint(to).toPoint();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, a);
    // A move during a drag names no button of its own but reports the left one as held. One jump
    // to the end point is enough, so no positions in between are sent.
    QMouseEvent move(
        QEvent::MouseMove, QPointF(b), view->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, b);
}

// Sends the press straight to the first active view, whichever window has focus, and sends no
// release. The event carries no text, so handlers can go by key and modifiers only. The assertion
// ends this helper but not the calling test.
void OverlaySessionFixture::sendKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    SelectionView* target = session->activeSelectionViews().empty() ? nullptr : session->activeSelectionViews()[0];
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &press);
}

void OverlaySessionFixture::pointAt(quint32 displayID, QPointF viewPoint)
{
    SelectionView* view = viewOn(displayID);
    ASSERT_NE(view, nullptr);
    // Moves the real cursor as well as sending the event, so code that asks QCursor and code that
    // reads the event see the same place.
    QCursor::setPos(view->mapToGlobal(view->widgetPoint(viewPoint).toPoint()));
    QMouseEvent move(QEvent::MouseMove, view->widgetPoint(viewPoint), view->mapToGlobal(view->widgetPoint(viewPoint)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
}

// A panel counts as recycled when the pool no longer leases it or when it has been deleted, which
// clears its QPointer. With no panels recorded the answer is false, so a test that forgot to
// record them cannot pass by accident.
bool OverlaySessionFixture::panelsRecycled() const
{
    for (const auto& panel : leasedPanels) {
        if (panel && pool->isLeased(panel)) {
            return false;
        }
    }
    return !leasedPanels.empty();
}

} // namespace OverlaySessionTest
