#include "History/Panel/HistoryPanelSearchField.h"
#include "History/Preview/HistoryPreviewPanel.h"
#include "History/Preview/HistoryPreviewWindowController.h"
#include "History/PanelX11/HistoryDialogX11Test.h"

#include <QCursor>
#include <QLineEdit>

namespace {

class HistoryDialogKeyboardX11Test : public HistoryDialogX11Test { };

} // namespace

TEST_F(HistoryDialogKeyboardX11Test, KeysReachTheDialogWhenOpenAfterItsPreviewClosesAndAfterAClickInside)
{
    HistoryPanelContentView* content = open();
    ASSERT_TRUE(content);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return dialogHasKeyboard(); })) << "on opening";
    ASSERT_TRUE(arrowMovesTheCursor(*content, "Right"));

    // The preview takes the keyboard; Escape closes it and the dialog has the keys again.
    content->presentPreview(content->visibleEntries().front());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return previews->isOpen()
                && QGuiApplication::focusWindow() == previews->controller()->window()->windowHandle();
        },
        10000));
    ASSERT_TRUE(typeInto(previews->controller()->window(), { "Escape" }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !previews->isOpen(); }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return dialogHasKeyboard(); })) << "after the preview";
    EXPECT_TRUE(arrowMovesTheCursor(*content, "Right"));

    // Another window takes the keyboard (a click there would close the
    // dialog); a click inside the dialog brings it back. The dialog first
    // ends taking the keyboard back from the window manager's choice.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller->dialogPanel()->isTakingKeyboard(); }, 20000));
    const xcb_window_t other = server->createWindow(
        QRect(100, 600, 400, 300), 0x808080, TestSupport::X11TestServer::WindowOptions { true, false, true });
    xcb_set_input_focus(server->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
    server->sync();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QGuiApplication::focusWindow() == nullptr; }));
    const QRect dialog = controller->dialogPanel()->geometry();
    xdotool(QStringList { "mousemove" } + at(QPoint(dialog.center().x(), dialog.bottom() - 4))
        + QStringList { "click", "1" });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return dialogHasKeyboard(); })) << "after a click inside";
    EXPECT_TRUE(arrowMovesTheCursor(*content, "Left"));

    // Escape that nothing in the dialog wants closes it.
    ASSERT_TRUE(typeInto(controller->dialogPanel(), { "Escape" }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return controller->dialogPanel() == nullptr; }));
}

TEST_F(HistoryDialogKeyboardX11Test, SearchKeepsThePointerOnTheFieldAndTypingAfterAClickOffItsCentreFilters)
{
    HistoryPanelContentView* content = open();
    ASSERT_TRUE(content);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return dialogHasKeyboard(); }));
    HistoryPanelSearchField* field = content->searchField();
    const auto fieldOnScreen = [&] { return QRect(field->mapToGlobal(QPoint(0, 0)), field->size()); };

    // Ctrl+K: the field slides in under the pointer, inside the dialog.
    ASSERT_TRUE(typeInto(controller->dialogPanel(), { "ctrl+k" }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return content->isSearchInputActive(); }));
    const QRect dialog = controller->dialogPanel()->geometry();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return fieldOnScreen().right() < dialog.right() && fieldOnScreen().right() >= dialog.right() - 40;
    })) << "the field's animation ends";
    EXPECT_TRUE(fieldOnScreen().contains(QCursor::pos())) << QCursor::pos().x() << ", " << QCursor::pos().y();
    EXPECT_TRUE(content->isSearchInputActive()) << "the warp's own motion is not the user's";
    ASSERT_TRUE(typeInto(controller->dialogPanel(), { "z", "z" }));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return content->searchQuery() == "zz" && content->visibleEntries().empty(); }));

    // The user moves the mouse: the grid has the keyboard.
    xdotool(QStringList { "mousemove" } + at(QPoint(dialog.center().x(), dialog.bottom() - 30)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !content->isSearchInputActive(); }));

    // A click on the field's left part, then typing: the field has the keys.
    const QRect onScreen = fieldOnScreen();
    xdotool(QStringList { "mousemove" } + at(QPoint(onScreen.left() + 40, onScreen.center().y() + 3))
        + QStringList { "click", "1" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return content->isSearchInputActive(); }));
    ASSERT_TRUE(typeInto(controller->dialogPanel(), { "End", "BackSpace", "BackSpace" }));
    ASSERT_TRUE(typeInto(controller->dialogPanel(), { "m", "e", "e", "t" }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return content->searchQuery() == "meet"; }))
        << content->searchQuery().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return content->visibleEntries().size() == 1; }));
    EXPECT_TRUE(content->isSearchInputActive());
}
