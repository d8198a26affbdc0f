/*
 * Runs the history dialog, its content view and the notch island on a real X server, and checks
 * what depends on one: placement by monitor, presses reaching other clients, the grab of the Space
 * key, and how everything looks. The fixture's server object acts as a separate X client that
 * creates windows, warps the pointer and reads its own events, while the widgets under test live
 * in this process. Effects cross between those connections with a delay, so tests act and then
 * wait for the result. Screenshots come from the shared shoot helper and are mostly for people to
 * look at.
 */
#include "History/Panel/HistoryFloatingPanel.h"
#include "History/Panel/HistoryPanelCenteredTextView.h"
#include "History/Panel/HistoryNotchRootView.h"
#include "History/Panel/HistoryNotchWindowController.h"
#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryManager.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "History/Panel/HistoryPanelScrollView.h"
#include "History/Panel/HistoryPanelTileView.h"
#include "History/Panel/HistoryPanelController.h"
#include "History/Panel/HistoryPanelPointer.h"
#include "History/Panel/HotkeyManagerHistoryPreviewKey.h"
#include "History/Panel/QtHistoryPanelPointer.h"
#include "Platform/GlobalHotKeys.h"
#include "Platform/GlobalInputMonitor.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "Trigger/HotkeyManager.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "support/TestSupport.h"
#include "support/historypanel/FakeHistoryPreviewPresenter.h"
#include "support/historypanel/HistoryPanelTestStore.h"
#include "support/x11/TwoMonitorX11Test.h"
#include "support/x11/XdoTool.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QToolTip>

#include <xcb/xcb.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Sends input through XTest, as a user at another program's window would.
void clickAt(QPoint rootPoint)
{
    // Coordinates count from the left monitor's top left corner, so the right monitor starts at x
    // 1920. Moving and clicking in one xdotool call keeps the click at the point just reached.
    xdotool({ "mousemove", QString::number(rootPoint.x()), QString::number(rootPoint.y()), "click", "1" });
}

// The panel on the private Xvfb, split into two 1920-wide monitors (the
// primary on the right), with the real pointer.
class HistoryPanelX11Test : public TestSupport::TwoMonitorX11Test {
protected:
    void SetUp() override
    {
        TwoMonitorX11Test::SetUp();
        // The base SetUp returning early does not stop this one, so without the check it would go
        // on with a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
        Defaults::setHistoryCacheEnabled(true);
        // In this mode a toggle opens the floating dialog, which the tests reach through
        // dialogPanel(). The island tests build their own window controller instead.
        Defaults::setHistoryPanelDisplayMode(Defaults::HistoryPanelDisplayMode::dialog);
    }
    void TearDown() override
    {
        // Members outlive TearDown, so the controller and its windows have to be destroyed by hand
        // before the base class takes its part down.
        controller.reset();
        TwoMonitorX11Test::TearDown();
    }

    // The real pointer, with presses from the whole desktop.
    HistoryPanelServices realPointerServices()
    {
        // Built on the first call and reused later, so the raw pointer in services handed out
        // earlier stays good. The input monitor comes first because the pointer is built on it.
        if (!desktopPointer) {
            desktopInput = GlobalInputMonitorFactory::make();
            desktopPointer = std::make_unique<QtHistoryPanelPointer>(desktopInput.get());
        }
        // Everything but the pointer stays the test store's own, including the clock, which the
        // search test moves on by hand.
        HistoryPanelServices services = env.services();
        services.pointer = desktopPointer.get();
        return services;
    }

    // Clicks and tells whether the dialog has decided about the press: a
    // watcher added now hears it after the dialog's own, and what it posts
    // then runs after what the dialog posted.
    [[nodiscard]] bool clickAndLetTheDialogDecide(QPoint rootPoint)
    {
        // Receiver of the queued call. Should the wait time out, Qt drops a call still queued for
        // this object once it is destroyed, so nothing writes to the local flag after the return.
        // The method needs realPointerServices() to have run, since desktopPointer is null before
        // that. A true result means that the dialog has decided, not what it decided; callers look
        // at dialogPanel() for that.
        QObject context;
        bool decided = false;
        const auto watch = desktopPointer->monitorPresses([&](HistoryPanelPointer::Button, QPointF) {
            QMetaObject::invokeMethod(
                &context, [&] { decided = true; }, Qt::QueuedConnection);
        });
        clickAt(rootPoint);
        return TestSupport::waitUntil([&] { return decided; }, 20000);
    }

    // Whether a press reaches the window (made by the test's own client).
    bool receivesPresses(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
        xcb_change_window_attributes(server->connection(), window, XCB_CW_EVENT_MASK, &mask);
        // The click comes over another connection, so the server has to have taken in the event
        // mask before it is sent, or the press could go unreported.
        server->sync();
        return true;
    }
    bool pressArrived(xcb_window_t window)
    {
        // Takes events off the connection's queue until a press on the given window turns up.
        // Other events met on the way are thrown away, so a test cannot look for them afterwards.
        return TestSupport::waitUntil(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_event(server->connection())) {
                    // The top bit of the type marks events made with SendEvent and is masked out:
                    // 0x84 and 0x04 both count as a button press. The answer is worked out before
                    // the event is freed, because xcb hands over memory that the caller must
                    // release.
                    const bool press = (event->response_type & 0x7f) == XCB_BUTTON_PRESS
                        && reinterpret_cast<xcb_button_press_event_t*>(event)->event == window;
                    std::free(event);
                    if (press) {
                        return true;
                    }
                }
                return false;
            },
            3000);
    }

    // Makes eleven entries: eight images, a colour, a text and a gif. The last argument of the
    // text, colour and file calls, and the third of the image calls, is an age, so the order from
    // newest is colour (5), text (8), gif (50), then the images (100 to 170). Tests count on both
    // the total and this order.
    void fillHistory()
    {
        const QColor colors[]
            = { QColor(230, 90, 60), QColor(70, 160, 220), QColor(250, 210, 80), QColor(120, 200, 120) };
        for (int i = 0; i < 8; ++i) {
            env.addImage(QStringLiteral("shot-%1.png").arg(i), QSize(320 + 40 * i, 200), 100 + i * 10, colors[i % 4]);
        }
        env.addColor("#a1b2c3", 5);
        env.addText("Meeting notes: ship the history panel before lunch.", 8);
        env.addFile("anim.gif", QByteArray("GIF89a"), 50);
    }

    // The screen as a screenshot tool sees it, kept when VISTEL_SCREENSHOT_DIR names a folder.
    QImage shoot(const QRect& rootRect, const QString& name)
    {
        // Grabs until two pictures in a row are equal, so that a half-painted or moving panel is
        // not kept. The first grab is compared with a null image, so at least two are needed. If
        // the screen does not settle before the wait runs out, the last grab is returned as it is.
        QImage previous;
        QImage current;
        TestSupport::waitUntil([&] {
            previous = current;
            // A condition that cannot come true makes this a pause of 80 ms in which the event
            // loop still runs and painting goes on.
            TestSupport::waitUntil([] { return false; }, 80);
            // One fixed format without alpha, so that the comparison is about visible colours.
            current = backend->grabRoot(rootRect).convertToFormat(QImage::Format_RGB32);
            return !current.isNull() && current == previous;
        });
        if (const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
            current.save(QDir(dir).filePath(name + ".png"));
        }
        return current;
    }

    TestSupport::ScopedDefaults defaults;
    std::shared_ptr<X11CaptureBackend> backend;
    HistoryPanelTestStore env;
    std::unique_ptr<GlobalInputMonitor> desktopInput;
    // Uses desktopInput through a raw pointer, so it is declared after it and destroyed first. The
    // controller below uses this one in the same way.
    std::unique_ptr<QtHistoryPanelPointer> desktopPointer;
    std::unique_ptr<HistoryPanelController> controller;
};

} // namespace

// Opens the dialog once with the pointer at x 400 on the left monitor and once at x 3420 on the
// right one, and expects the same place relative to each.
TEST_F(HistoryPanelX11Test, TheDialogOpensAtTheTopOfThePointersMonitor)
{
    fillHistory();
    controller = std::make_unique<HistoryPanelController>([](const HistoryEntry&) {}, realPointerServices());
    for (const int pointerX : { 400, 1920 + 1500 }) {
        server->warpPointer(pointerX, 600);
        // The warp is made by the server's own connection; the dialog is opened only after Qt also
        // reports the new position.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return QCursor::pos().x() == pointerX; }));
        controller->toggleFromUserRequest(true);
        HistoryFloatingPanel* dialog = controller->dialogPanel();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return dialog->isVisible(); }));
        // The side margin is (1920 - 1344) / 2 = 288, so the left edge is expected at 288 on the
        // left monitor and at 2208 on the right.
        const int monitorLeft = pointerX < 1920 ? 0 : 1920;
        // 0.7 x 1920 wide, centred on the monitor, 12 below its top.
        EXPECT_EQ(dialog->geometry(), QRect(monitorLeft + 288, 12, 1344, 222)) << pointerX;
        // The second toggle closes the dialog, so the next monitor gets a newly placed one.
        controller->toggleFromUserRequest(true);
        EXPECT_EQ(controller->dialogPanel(), nullptr);
    }
}

// Three clicks: inside the dialog, outside while it is locked, outside while it is unlocked. The
// first two expect nothing to happen, which means something only after the dialog has dealt with
// the press, so they go through clickAndLetTheDialogDecide.
TEST_F(HistoryPanelX11Test, ClicksInAnotherClientCloseOnlyAnUnlockedDialog)
{
    // Covers x 100 to 699 and y 500 to 899, so the clicks at (300, 700) land on a window of
    // another client, well below the dialog.
    const xcb_window_t other = server->createWindow(QRect(100, 500, 600, 400), 0x808080);
    fillHistory();
    controller = std::make_unique<HistoryPanelController>([](const HistoryEntry&) {}, realPointerServices());
    server->warpPointer(900, 700);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QCursor::pos().x() == 900; }));
    controller->toggleFromUserRequest(true);
    ASSERT_NE(controller->dialogPanel(), nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->dialogPanel()->isVisible(); }));
    const QRect dialog = controller->dialogPanel()->geometry();

    // A click inside, on an empty spot of the panel, keeps it.
    ASSERT_TRUE(clickAndLetTheDialogDecide(QPoint(dialog.center().x(), dialog.bottom() - 4)));
    ASSERT_NE(controller->dialogPanel(), nullptr);

    controller->dialogContentView()->toggleLockClicked();
    ASSERT_TRUE(clickAndLetTheDialogDecide(QPoint(300, 700)));
    ASSERT_NE(controller->dialogPanel(), nullptr) << "locked";
    EXPECT_TRUE(controller->dialogPanel()->isVisible());

    controller->dialogContentView()->toggleLockClicked();
    // A plain click is enough here: the closing itself is an event that can be waited for.
    clickAt(QPoint(300, 700));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return controller->dialogPanel() == nullptr; }));
    (void)other;
}

// One click has to do two things: arrive at the window beneath the collapsed island, as if the
// island were not there, and still be noticed by the island, which opens.
TEST_F(HistoryPanelX11Test, AClickOnTheCollapsedIslandReachesTheWindowUnderIt)
{
    fillHistory();
    // Gives the primary monitor a notch, before the window controller is built. These rectangles
    // measure y upwards, so 1048 with a height of 32 touches the top edge at 1080. The left area
    // ends at x 2780 and the right one starts at 2980, leaving a gap of 200 centred on 2880.
    DisplayCapabilities::ScopedScreenInsets notched([] {
        std::vector<DisplayCapabilities::ScreenInsets> screens(2);
        screens[0].safeAreaTopInset = 32;
        screens[0].auxiliaryTopLeftArea = QRectF(1920, 1048, 860, 32);
        screens[0].auxiliaryTopRightArea = QRectF(2980, 1048, 860, 32);
        return screens;
    });
    // Spans x 2620 to 3139 and y 0 to 119, which takes in the click at (2880, 10).
    const xcb_window_t below = server->createWindow(QRect(1920 + 700, 0, 520, 120), 0x4070a0);
    ASSERT_TRUE(receivesPresses(below));
    Defaults::setHistoryNotchTriggerMode(Defaults::HistoryNotchTriggerMode::click);
    auto notch = std::make_unique<HistoryNotchWindowController>([](const HistoryEntry&) {}, realPointerServices());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notch->window()->isVisible(); }));
    // The other window was created earlier and overlaps the island; the island has to be on top
    // for the test to show that the press passes through it.
    notch->window()->raise();
    server->sync();
    // On the island itself: the window under it gets the press, and (click mode) the island opens.
    clickAt(QPoint(1920 + 960, 10));
    EXPECT_TRUE(pressArrived(below));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return notch->isExpanded(); }));
}

// A grabbed key is taken from every other program, so the panel may hold Space just while a
// preview could open from it. The test asks the server directly, by trying to grab the key from a
// second connection, and then goes through each way in which the claim has to end.
TEST_F(HistoryPanelX11Test, SpaceIsGrabbedOnlyWhileAPreviewableTileIsHovered)
{
    constexpr xcb_keycode_t space = 65;
    // Whether another client could take Space now: X refuses a second grab.
    // The hot keys release it on their own connection, so a check for that waits.
    const auto spaceIsFree = [&] {
        QCoreApplication::processEvents();
        // Modifier mask 0 means Space with no modifier held. A grab of the same combination by
        // another client makes the server answer with an error, which the checked request brings
        // back here.
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            server->connection(), 1, server->root(), 0, space, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(server->connection(), cookie)) {
            std::free(error);
            return false;
        }
        // The trial grab has to go at once, and the sync makes sure it has gone, or it would
        // itself stop the hot keys from taking Space next.
        xcb_ungrab_key(server->connection(), space, server->root(), 0);
        server->sync();
        return true;
    };
    fillHistory();
    HotkeyManager hotkeys(GlobalHotKeysFactory::make());
    HotkeyManagerHistoryPreviewKey previewKey(hotkeys);
    FakeHistoryPreviewPresenter presenter;
    // These services keep the test's own pointer, so hovering is set through env.pointer and the
    // real mouse plays no part; the key press alone comes from xdotool.
    HistoryPanelServices services = env.services();
    services.previewHotkey = &previewKey;
    services.previewPresenter = &presenter;
    std::unique_ptr<HistoryPanelContentView> panel;
    const auto open = [&] {
        panel = std::make_unique<HistoryPanelContentView>(
            HistoryPanelPresentation::dialog, [] {}, [](bool) {}, [](const HistoryEntry&) {}, services);
        panel->setGeometry(2000, 100, 1008, 222);
        panel->show();
        panel->setActive(true);
        // Colour, text and gif are the three newest entries, so it takes a fourth tile for the
        // newest image to be on show. hoverAnImage depends on that.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->visibleTiles().size() > 3; }));
    };
    const auto hoverAnImage = [&] {
        for (HistoryPanelTileView* tile : panel->visibleTiles()) {
            if (tile->entry().kind.type == HistoryEntryKind::Type::image) {
                // The test's pointer takes screen positions with y upwards, hence the conversion
                // from Qt's global point. Moving it sends no mouse event, so the panel is told to
                // look again.
                env.pointer.moveTo(YUpGeometry::globalToScreen(QPointF(tile->mapToGlobal(tile->rect().center()))));
                panel->syncHoverStateWithCurrentMouse();
                return;
            }
        }
        FAIL() << "no image tile";
    };
    open();
    ASSERT_TRUE(spaceIsFree());
    hoverAnImage();
    ASSERT_FALSE(spaceIsFree()) << "Space is grabbed over an image";
    xdotool({ "key", "space" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return presenter.presented.size() == 1; }));
    EXPECT_TRUE(TestSupport::waitUntil(spaceIsFree)) << "the open preview gets Space";
    // The tile is still under the pointer when the preview goes, so the panel has to take Space
    // back.
    presenter.closePreview();
    EXPECT_FALSE(spaceIsFree());

    // Each row ends the claim on Space in a different way. The name shows up in the failure
    // message.
    const std::vector<std::pair<const char*, std::function<void()>>> releases {
        { "hover end",
            [&] {
                env.pointer.moveTo({ -500, -500 });
                panel->syncHoverStateWithCurrentMouse();
            } },
        { "search input", [&] { panel->beginSearchMode(); } },
        { "shortcut guide", [&] { panel->setShortcutGuideVisible(true); } },
        { "panel hidden", [&] { panel->setActive(false); } },
        { "closed", [&] { panel.reset(); } },
    };
    for (const auto& [name, release] : releases) {
        // Lets a row destroy the panel without spoiling a row placed after it.
        if (!panel) {
            open();
        }
        // Undoes what earlier rows left behind, be it search, the guide or an inactive panel, so
        // that hovering can claim Space again.
        panel->endSearchMode(false, true);
        panel->setShortcutGuideVisible(false);
        panel->setActive(true);
        hoverAnImage();
        // Without this check a row would pass even if Space had not been grabbed in the first
        // place.
        ASSERT_FALSE(spaceIsFree()) << name;
        release();
        EXPECT_TRUE(TestSupport::waitUntil(spaceIsFree)) << name;
    }
    // Released, Space opens nothing.
    xdotool({ "key", "space" });
    server->sync();
    QCoreApplication::processEvents();
    // The one presentation is from the first key press above; the last one must not have added
    // another.
    EXPECT_EQ(presenter.presented.size(), 1u);
}

// Takes pictures of the dialog with all entries, with one search hit and with none. The waits on
// entry counts are the real checks here.
TEST_F(HistoryPanelX11Test, ScreenshotsOfTheDialog)
{
    server->createWindow(QRect(0, 0, 1920, 1080), 0xe8e8e8);
    fillHistory();
    controller = std::make_unique<HistoryPanelController>([](const HistoryEntry&) {}, realPointerServices());
    server->warpPointer(900, 700);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QCursor::pos().x() == 900; }));
    controller->toggleFromUserRequest(true);
    HistoryPanelContentView* content = controller->dialogContentView();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return content->hasLoadedEntries(); }));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        env.previews->waitUntilIdle();
        return true;
    }));
    // The margin is 20 pixels except at the top, where the dialog starts at y 12 and a larger one
    // would reach beyond the screen.
    const QRect area = controller->dialogPanel()->geometry().adjusted(-20, -12, 20, 20);
    const QImage entries = shoot(area, "history-dialog-entries");
    EXPECT_FALSE(entries.isNull());

    content->beginSearchMode();
    content->searchTextDidChange("meeting");
    // The search follows the test's clock, so the pause after typing is skipped by moving that
    // clock on instead of waiting.
    env.clock.advance(0.08);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return content->visibleEntries().size() == 1; }));
    shoot(area, "history-dialog-search");

    content->searchTextDidChange("nothing like this");
    env.clock.advance(0.08);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return content->visibleEntries().empty(); }));
    shoot(area, "history-dialog-search-empty");
}

// Shows each tile kind and the panel's special states, once over a light and once over a dark
// window, then empties the history and pictures that too.
TEST_F(HistoryPanelX11Test, ScreenshotsOfEveryTileKindAndTheGuideOverLightAndDarkDesktops)
{
    fillHistory();
    env.addFile("screen.mp4", "not a real recording", 30);
    const QString uploaded = env.addImage("uploaded.png", QSize(500, 300), 2, QColor(150, 90, 200));
    // The link is stored as an attribute of the file. It is what gives this tile the cloud action
    // bar expected further down when it is hovered.
    env.attributes.setValue(uploaded, HistoryManager::cloudURLAttribute, "https://files.example.com/uploaded.png");
    const QString favourite = env.addImage("favourite.png", QSize(300, 300), 3, QColor(240, 150, 40));
    env.markFavorite(favourite);
    std::vector<HistoryFileReferences::Reference> references;
    for (const char* name : { "report.pdf.keep", "gone.pdf.keep" }) {
        references.emplace_back(QUrl::fromLocalFile(env.addFile(QString::fromLatin1(name), "%PDF-1.4", 900)));
    }
    env.addFile("copied.fileref", HistoryFileReferences::encode(references), 4);
    // Removed after the list was encoded, so the entry names one file that exists and one that
    // does not.
    QFile::remove(references[1].path);

    controller = std::make_unique<HistoryPanelController>([](const HistoryEntry&) {}, realPointerServices());
    // Looks among the visible tiles alone, so the result is null for an entry that is scrolled out
    // of view or missing.
    const auto tileOf = [&](HistoryPanelContentView* content, const QString& name) -> HistoryPanelTileView* {
        for (HistoryPanelTileView* tile : content->visibleTiles()) {
            if (tile->entry().fileURL.fileName() == name) {
                return tile;
            }
        }
        return nullptr;
    };
    for (const auto& [name, colour] : { std::pair { "light", 0xe8e8e8u }, std::pair { "dark", 0x202830u } }) {
        // Created before the dialog opens, so the dialog is stacked above it and the colour serves
        // as its desktop.
        server->createWindow(QRect(0, 0, 1920, 1080), colour);
        server->warpPointer(900, 700);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return QCursor::pos() == QPoint(900, 700); }));
        controller->toggleFromUserRequest(true);
        HistoryPanelContentView* content = controller->dialogContentView();
        // The five newest entries are uploaded (2), favourite (3), the file list (4), the colour
        // (5) and the text (8), so five tiles take in the three that are looked up by name below.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return content->visibleTiles().size() >= 5; }));
        // Finished previews reach the tiles through the event loop and may lead to more work, so
        // waiting and handling events take turns a few times.
        for (int i = 0; i < 3; ++i) {
            env.previews->waitUntilIdle();
            QCoreApplication::processEvents();
        }
        // Two selected (one of them the favourite), the uploaded one hovered.
        if (content->selectedEntryIDs().empty()) {
            // A toggle would undo a selection that is already there, so this runs just when
            // nothing is selected.
            content->handleSelectionToggle(*tileOf(content, "favourite.png"), Qt::NoModifier);
            content->handleSelectionToggle(*tileOf(content, "copied.fileref"), Qt::NoModifier);
        }
        HistoryPanelTileView* hovered = tileOf(content, "uploaded.png");
        ASSERT_NE(hovered, nullptr);
        const QPoint over = hovered->mapToGlobal(hovered->rect().center());
        server->warpPointer(over.x(), over.y());
        // The warp reaches Qt with a delay, so the hover is worked out again on each try until it
        // lands on the tile.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            content->syncHoverStateWithCurrentMouse();
            return content->activeHoverTile() == hovered;
        }));
        EXPECT_TRUE(hovered->isCloudActionBarShown());
        const QRect area = controller->dialogPanel()->geometry().adjusted(-20, -12, 20, 20);
        shoot(area, QStringLiteral("history-tiles-%1").arg(name));
        // Far past any content, which brings the view to its right end.
        content->scrollView()->scrollToX(1e9);
        for (int i = 0; i < 3; ++i) {
            env.previews->waitUntilIdle();
            QCoreApplication::processEvents();
        }
        shoot(area, QStringLiteral("history-tiles-end-%1").arg(name));

        // Shows the armed look of the delete button and takes it back; nothing is deleted in this
        // loop.
        content->setDeleteConfirmation(true, false);
        shoot(area, QStringLiteral("history-delete-armed-%1").arg(name));
        content->setDeleteConfirmation(false, false);
        content->setShortcutGuideVisible(true);
        shoot(area, QStringLiteral("history-guide-%1").arg(name));
        content->setShortcutGuideVisible(false);
        // Closes the dialog, so the next colour starts with a new one over a new window.
        controller->toggleFromUserRequest(true);
        server->destroyWindows();
    }

    // Everything deleted: the empty state.
    HistoryManager::setFavorite(false, QUrl::fromLocalFile(favourite), env.attributes);
    // The favourite mark is taken off first, so that the delete below has no favourite to deal
    // with.
    controller->toggleFromUserRequest(true);
    HistoryPanelContentView* content = controller->dialogContentView();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return content->hasLoadedEntries(); }));
    // The first click arms the button and the second one deletes.
    content->deleteHistoryClicked();
    content->deleteHistoryClicked();
    env.settle();
    server->createWindow(QRect(0, 0, 1920, 1080), 0xe8e8e8);
    controller->toggleFromUserRequest(true);
    // Fetched again because the toggle has opened a new dialog; the former pointer belonged to the
    // one that went with the delete. Had that one stayed open, the toggle would have closed it.
    content = controller->dialogContentView();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return content->hasLoadedEntries() && content->allEntries().empty(); }));
    EXPECT_FALSE(content->emptyLabel()->isHidden());
    shoot(controller->dialogPanel()->geometry().adjusted(-20, -12, 20, 20), "history-dialog-empty");
}

// Moves the real pointer over one tile of each kind and checks that a hint appears, then rests it
// on the two buttons of the link bar until their tips show.
TEST_F(HistoryPanelX11Test, ScreenshotsOfEveryTileKindHoveredAndOfTheLinkTips)
{
    env.addColor("#3a7bd5", 1);
    env.addText("Meeting notes: ship the history panel before lunch, then review the preview window sizes "
                "and the captions of every tile.",
        2);
    env.addImage("shot.png", QSize(480, 300), 3, QColor(230, 90, 60));
    env.addFile("anim.gif", QByteArray("GIF89a"), 4);
    env.addFile("screen.mp4", "not a real recording", 5);
    const QString report = env.addFile("report.pdf.keep", "%PDF-1.4", 900);
    env.addFile("copied.fileref",
        HistoryFileReferences::encode({ HistoryFileReferences::Reference(QUrl::fromLocalFile(report)) }), 6);
    const QString uploaded = env.addImage("uploaded.png", QSize(500, 300), 0, QColor(150, 90, 200));
    env.attributes.setValue(uploaded, HistoryManager::cloudURLAttribute, "https://files.example.com/uploaded.png");

    server->createWindow(QRect(0, 0, 1920, 1080), 0x202830);
    controller = std::make_unique<HistoryPanelController>([](const HistoryEntry&) {}, realPointerServices());
    server->warpPointer(900, 700);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QCursor::pos() == QPoint(900, 700); }));
    controller->toggleFromUserRequest(true);
    HistoryPanelContentView* content = controller->dialogContentView();
    // Seven entries are expected as tiles. The .keep file is only the source that the file list
    // points to.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return content->visibleTiles().size() >= 7; }));
    for (int i = 0; i < 3; ++i) {
        env.previews->waitUntilIdle();
        QCoreApplication::processEvents();
    }
    // Takes a point in the tile's own coordinates and returns whether the panel came to see that
    // tile as hovered, so callers can assert on it.
    const auto hover = [&](HistoryPanelTileView* tile, QPoint at) {
        const QPoint global = tile->mapToGlobal(at);
        server->warpPointer(global.x(), global.y());
        return TestSupport::waitUntil([&] {
            content->syncHoverStateWithCurrentMouse();
            return content->activeHoverTile() == tile;
        });
    };
    HistoryPanelTileView* uploadedTile = nullptr;
    for (HistoryPanelTileView* tile : content->visibleTiles()) {
        ASSERT_TRUE(hover(tile, tile->rect().center()));
        EXPECT_FALSE(tile->overlayLabel()->isHidden()) << "every kind has a hint";
        // Eight pixels of surroundings on each side, hence 16 more in width and height.
        const QRect area(tile->mapToGlobal(QPoint(-8, -8)), tile->size() + QSize(16, 16));
        shoot(area, QStringLiteral("history-tile-hovered-%1").arg(tile->entry().fileURL.fileName()));
        // One entry alone was given a link, so this picks out the uploaded image's tile for the
        // second half.
        if (tile->entry().cloudURL) {
            uploadedTile = tile;
        }
    }

    // The link bar's buttons: each shows its tip while the pointer rests on it.
    ASSERT_NE(uploadedTile, nullptr);
    // In the tile's coordinates, as hover expects. The points at 12 and 40 from the bar's left
    // edge fall on its first and second button.
    const QRectF bar = uploadedTile->frames().cloudActionBar;
    const struct {
        QPoint at;
        const char* tip;
        const char* name;
    } buttons[] = { { QPoint(qRound(bar.left()) + 12, qRound(bar.center().y())), "Copy as Markdown image", "markdown" },
        { QPoint(qRound(bar.left()) + 40, qRound(bar.center().y())), "Copy link", "link" } };
    for (const auto& b : buttons) {
        ASSERT_TRUE(hover(uploadedTile, b.at));
        // The text is compared as well as the visibility, so a tip of another button does not
        // count. Tips come after a real delay, hence the long limit.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == b.tip; }, 30000))
            << b.tip;
        EXPECT_NE(uploadedTile->hoveredCloudAction(), std::nullopt);
        const QPoint corner = uploadedTile->mapToGlobal(QPoint(-8, -8));
        shoot(QRect(corner, QSize(360, 130)), QStringLiteral("history-link-tip-%1").arg(b.name));
        // Leaving the tile hides the tip, so the next button starts with none on screen.
        server->warpPointer(900, 700);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !QToolTip::isVisible(); }, 30000));
    }
}

// Pictures the island collapsed and expanded over both colours, with the same pretended notch on
// the primary monitor as in the click test.
TEST_F(HistoryPanelX11Test, ScreenshotsOfTheIslandOverLightAndDarkDesktops)
{
    fillHistory();
    DisplayCapabilities::ScopedScreenInsets notched([] {
        // The second element keeps its defaults, so the left monitor is given no notch.
        std::vector<DisplayCapabilities::ScreenInsets> screens(2);
        // The primary (right) monitor has a 200-point housing in its middle.
        screens[0].safeAreaTopInset = 32;
        screens[0].auxiliaryTopLeftArea = QRectF(1920, 1048, 860, 32);
        screens[0].auxiliaryTopRightArea = QRectF(2980, 1048, 860, 32);
        return screens;
    });
    for (const auto& [name, colour] : { std::pair { "light", 0xf2f2f2u }, std::pair { "dark", 0x202830u } }) {
        server->createWindow(QRect(1920, 0, 1920, 1080), colour);
        auto notch = std::make_unique<HistoryNotchWindowController>([](const HistoryEntry&) {}, realPointerServices());
        // Starts at x 2120 and is 1520 wide, so it is centred on the notch at 2880 and serves for
        // the collapsed and the expanded island alike.
        const QRect top(1920 + 960 - 760, 0, 1520, 240);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return notch->window()->isVisible(); }));
        // The label ends in the number of entries, and fillHistory makes 8 + 1 + 1 + 1 = 11.
        // Waiting for it means that the history has been read before the picture is taken.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            return notch->rootView()->collapsedLabelText().endsWith(QLatin1String(" 11"));
        })) << notch->rootView()->collapsedLabelText().toStdString();
        shoot(top, QStringLiteral("history-island-collapsed-%1").arg(name));
        notch->expand(false);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return notch->rootView()->contentView()->hasLoadedEntries(); }));
        env.previews->waitUntilIdle();
        shoot(top, QStringLiteral("history-island-expanded-%1").arg(name));
        // The island goes before the next pass builds another, so two of them are not on screen
        // together.
        notch.reset();
        server->destroyWindows();
    }
}
