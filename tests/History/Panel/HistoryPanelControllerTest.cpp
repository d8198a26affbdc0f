/*
 * Drives a HistoryPanelController through user toggles, pointer presses, dismiss requests and
 * posted notifications, and checks which panel exists afterwards. The fixture builds the
 * controller on the services of a test store, so a test can press the pointer, count its monitors
 * and post notifications through env. A settings test first changes Defaults and then posts the
 * matching notification, which is what makes an open controller look again. A closed dialog is
 * expected to be destroyed rather than kept hidden, so the accessors may return null after a
 * close.
 */
#include "History/Panel/HistoryFloatingPanel.h"
#include "History/Panel/HistoryNotchWindowController.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "History/Panel/HistoryPanelController.h"
#include "Utilities/Defaults.h"
#include "Utilities/DisplayCapabilities.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"
#include "support/historypanel/HistoryPanelTestStore.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

class HistoryPanelControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Caching on plus one stored image gives the controller something to show; without both,
        // the toggles below would open nothing.
        Defaults::setHistoryCacheEnabled(true);
        env.addImage("one.png", QSize(40, 30), 0);
        controller = std::make_unique<HistoryPanelController>([](const HistoryEntry&) {}, env.services());
    }

    QPointF insideDialog() const { return controller->dialogPanel()->screenFrame().center(); }
    // A point five units beyond the frame's minimum y edge, centred on x. It dereferences the
    // panel, so call it while the dialog is open.
    QPointF outsideDialog() const
    {
        const QRectF frame = controller->dialogPanel()->screenFrame();
        return { frame.center().x(), frame.y() - 5 };
    }
    // The null test comes first because the panel pointer is null before the first opening and
    // after a close.
    bool dialogVisible() const { return controller->dialogPanel() && controller->dialogPanel()->isVisible(); }

    // Members are destroyed in reverse order: the controller goes first, while the services in env
    // still exist, and the defaults go last.
    TestSupport::ScopedDefaults defaults;
    HistoryPanelTestStore env;
    std::unique_ptr<HistoryPanelController> controller;
};

} // namespace

TEST_F(HistoryPanelControllerTest, ToggleOpensAndClosesEvenWhenLocked)
{
    controller->toggleFromUserRequest(true);
    ASSERT_TRUE(dialogVisible());
    EXPECT_TRUE(controller->dialogContentView()->isActive());
    EXPECT_EQ(env.pointer.monitorCount(), 1);

    // The lock holds off outside presses and dismiss requests, but not the user's own toggle.
    // Closing also drops the lock, so the next dialog opens unlocked.
    controller->dialogContentView()->toggleLockClicked();
    EXPECT_TRUE(controller->isDialogLocked());
    controller->toggleFromUserRequest(true);
    EXPECT_FALSE(dialogVisible());
    EXPECT_FALSE(controller->isDialogLocked());
    EXPECT_EQ(env.pointer.monitorCount(), 0) << "the outside-click monitor ends with the dialog";

    controller->toggleFromUserRequest(true);
    ASSERT_TRUE(dialogVisible());
    EXPECT_FALSE(controller->dialogContentView()->isLocked());
}

TEST_F(HistoryPanelControllerTest, AClosedDialogAndItsViewAreGoneAndWarmNothing)
{
    controller->toggleFromUserRequest(true);
    // A QPointer turns null when its object is destroyed, so both can still be tested after the
    // close without dangling.
    QPointer<HistoryFloatingPanel> panel(controller->dialogPanel());
    QPointer<HistoryPanelContentView> view(controller->dialogContentView());
    ASSERT_TRUE(view);
    // Let the first opening finish its loading and decoding, otherwise late work from it could
    // raise the decode count compared at the end.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->hasLoadedEntries(); }));
    env.previews->waitUntilIdle();
    QCoreApplication::processEvents();

    controller->toggleFromUserRequest(true);
    EXPECT_EQ(controller->dialogContentView(), nullptr);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        // Deferred deletions are not run by a plain processEvents() at this level, so they are
        // sent explicitly on each round of the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !view && !panel;
    }));

    // A history change after the close decodes nothing.
    const int decodes = env.imageDecodes.load();
    env.addImage("newer.png", QSize(40, 30), -10);
    env.center.post(NotificationNames::historyDidUpdate);
    // Everything queued must have run before the count is compared; checked earlier, a late decode
    // would go unnoticed.
    env.settle();
    env.previews->waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(env.imageDecodes.load(), decodes);
}

TEST_F(HistoryPanelControllerTest, OutsidePressesCloseOnlyAnUnlockedDialog)
{
    controller->toggleFromUserRequest(true);
    ASSERT_TRUE(dialogVisible());
    env.pointer.press(HistoryPanelPointer::Button::left, insideDialog());
    // Events are run before each check, so a close that was merely queued cannot pass for a dialog
    // that stayed open.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogVisible());

    controller->dialogContentView()->toggleLockClicked();
    env.pointer.press(HistoryPanelPointer::Button::right, outsideDialog());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogVisible());

    controller->dialogContentView()->toggleLockClicked();
    env.pointer.press(HistoryPanelPointer::Button::right, outsideDialog());
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogVisible());
}

TEST_F(HistoryPanelControllerTest, DismissRequestsCloseOnlyAnUnlockedDialog)
{
    controller->toggleFromUserRequest(true);
    // This pointer stays usable across the first dismiss request because the locked dialog
    // survives it.
    HistoryPanelContentView* content = controller->dialogContentView();
    content->toggleLockClicked();
    content->onRequestDismiss();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogVisible());
    content->toggleLockClicked();
    content->onRequestDismiss();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogVisible());
}

TEST_F(HistoryPanelControllerTest, NothingToShowMeansNoPanel)
{
    // With both caches off and no favourite, the toggle creates no panel at all, not even a hidden
    // one.
    Defaults::setHistoryCacheEnabled(false);
    Defaults::setClipboardTextCacheEnabled(false);
    controller->toggleFromUserRequest(true);
    EXPECT_EQ(controller->dialogPanel(), nullptr);

    // A favourite is enough.
    env.markFavorite(env.historyDir + "/one.png");
    controller->toggleFromUserRequest(true);
    EXPECT_TRUE(dialogVisible());
    // Turning the caches off again closes it unless a favourite exists: here one does.
    env.center.post(NotificationNames::historyCacheEnabledDidChange);
    EXPECT_TRUE(dialogVisible());
}

TEST_F(HistoryPanelControllerTest, TurningTheCachesOffClosesTheDialog)
{
    controller->toggleFromUserRequest(true);
    ASSERT_TRUE(dialogVisible());
    Defaults::setHistoryCacheEnabled(false);
    Defaults::setClipboardTextCacheEnabled(false);
    // One notification is enough although two settings changed, and the result is checked without
    // running events, so the close happens during the post.
    env.center.post(NotificationNames::clipboardTextCacheEnabledDidChange);
    EXPECT_EQ(controller->dialogPanel(), nullptr);
}

TEST_F(HistoryPanelControllerTest, TheNotchModeSwapsTheDialogForTheIsland)
{
    // Describes a screen 800 wide and 600 high with a housing from x 305 to 495, 190 wide, between
    // two side areas of 305.
    DisplayCapabilities::ScopedScreenInsets notched([] {
        DisplayCapabilities::ScreenInsets insets;
        insets.safeAreaTopInset = 32;
        insets.auxiliaryTopLeftArea = QRectF(0, 568, 305, 32);
        insets.auxiliaryTopRightArea = QRectF(495, 568, 305, 32);
        return std::vector { insets };
    });
    Defaults::setHistoryPanelDisplayMode(Defaults::HistoryPanelDisplayMode::dialog);
    controller->toggleFromUserRequest(true);
    ASSERT_TRUE(dialogVisible());
    Defaults::setHistoryPanelDisplayMode(Defaults::HistoryPanelDisplayMode::notch);
    env.center.post(NotificationNames::historyPanelDisplayModesDidChange);
    EXPECT_EQ(controller->dialogPanel(), nullptr);
    ASSERT_NE(controller->notchController(), nullptr);
    // Switching modes puts the island in place collapsed, even though the dialog it replaces was
    // open. The toggle then expands and collapses it without destroying it.
    EXPECT_FALSE(controller->notchController()->isExpanded());

    controller->toggleFromUserRequest(true);
    EXPECT_TRUE(controller->notchController()->isExpanded());
    controller->toggleFromUserRequest(true);
    EXPECT_FALSE(controller->notchController()->isExpanded());

    Defaults::setHistoryPanelDisplayMode(Defaults::HistoryPanelDisplayMode::dialog);
    env.center.post(NotificationNames::historyPanelDisplayModesDidChange);
    EXPECT_EQ(controller->notchController(), nullptr);
}
