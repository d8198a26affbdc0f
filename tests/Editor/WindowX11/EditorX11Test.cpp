/*
 * Drives the editor through real X11 input from xdotool, with a private session bus standing in
 * for the desktop's file manager. Key presses reach the host window, where SessionKeys filters
 * them and calls the editor in the capture session's order. Results come back through the
 * completions list, the temporary save folder and the fake file manager. Input, saving and D-Bus
 * calls all finish later than the line that starts them, so tests wait for a visible effect before
 * they check anything.
 */
#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/WindowCapturePreparation.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Toolbar/EditorShortcutRegistry.h"
#include "Editor/Toolbar/HotkeyManagerShortcutNames.h"
#include "Editor/Window/EditWindowController.h"
#include "Platform/KeyMapping.h"
#include "Platform/Linux/FreedesktopWorkspace.h"
#include "UI/ToastWindow.h"
#include "Utilities/Defaults.h"
#include "support/TestSupport.h"
#include "support/dbus/FakeFileManager.h"
#include "support/dbus/PrivateSessionBus.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <future>

namespace {

using Item = ToolbarItemID;

// What the capture session does with key presses while its editor is shown,
// in the session's order, reduced to the entries these tests use.
class SessionKeys : public QObject {
public:
    EditWindowController* editor = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Other events, and keys pressed while no editor or canvas exists, go on to the host
        // untouched.
        if (event->type() != QEvent::KeyPress || editor == nullptr || !editor->hasCanvas()) {
            return false;
        }
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // The wait for a window capture comes first, so it can take keys before they undo, confirm
        // or save anything.
        if (editor->handleWindowCaptureWaitKeyDown(key)) {
            return true;
        }
        // While text is being typed, keys have to reach the field; otherwise typing an r would
        // select the rectangle tool.
        if (editor->hasActiveTextField()) {
            return false;
        }
        if (editor->undoFromKeyboard(key) || editor->redoFromKeyboard(key)) {
            return true;
        }
        // Qt reports the keypad's Enter as Key_Enter, so that key does not confirm here and falls
        // through to the shortcuts below.
        if (key.key() == Qt::Key_Return) {
            editor->confirm();
            return true;
        }
        const auto save = EditorShortcutRegistry::binding(EditorShortcutAction::toolbar(Item::save));
        const auto code = KeyMapping::keyCode(key);
        // Both values are optional: the action may have no binding and the key may have no code,
        // and in either case the press is tried as a general shortcut.
        if (save && code && save->matches(*code, KeyMapping::carbonModifiers(key.modifiers()))) {
            editor->save();
            return true;
        }
        // Comes last, so the single-letter tool shortcuts only see keys that nothing above has
        // claimed.
        return editor->handleEditorShortcutFromKeyboard(key);
    }
};

// A frozen desktop: a soft gradient with a few window-like blocks.
PointImage desktop(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(70, 110, 160));
    gradient.setColorAt(1, QColor(190, 140, 110));
    painter.fillRect(image.rect(), gradient);
    // This block is the rectangle that openEditor() captures, so the edited image has a pale
    // background of known colour.
    painter.fillRect(QRect(240, 180, 560, 380), QColor(250, 250, 250));
    painter.fillRect(QRect(240, 180, 560, 28), QColor(225, 225, 228));
    painter.setPen(QColor(40, 40, 40));
    for (int line = 0; line < 8; ++line) {
        painter.drawText(QPoint(270, 250 + line * 34), QStringLiteral("A line of text in a window of the desktop"));
    }
    painter.end();
    // One pixel per point, which lets the tests use the same numbers for mouse positions and image
    // pixels.
    return PointImage(image, QSizeF(size));
}

class EditorX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp leaves the editor unset, which is why TearDown checks it first.
        if (!bus.isRunning()) {
            GTEST_SKIP() << "dbus-daemon is not available";
        }
        // The file manager and the workspace use separate connections, so a reveal request really
        // crosses the bus.
        ASSERT_TRUE(fileManager.registerOn(bus.connect(QStringLiteral("file-manager"))));
        workspace = std::make_unique<FreedesktopWorkspace>(bus.connect(QStringLiteral("workspace")));
        // Fixes the starting colour; the first test expects it on the canvas and searches for it
        // in the finished image.
        defaults.db().setString(QStringLiteral("lastEditorColorHex"), QStringLiteral("#007AFF"));
        // With the question turned off, saving goes straight to the temporary folder set below and
        // no dialog holds up the test.
        Defaults::setAskSaveLocation(false);
        Defaults::setScreenshotSaveDirectory(folder.path());
        Defaults::setImageFilenameTemplate(QStringLiteral("edited"));

        host.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        host.setGeometry(QRect(0, 0, 1200, 800));
        host.setBackgroundSnapshot(desktop(QSize(1200, 800)));
        // The filter sees the host's key events before the host does; it stays passive until
        // openEditor() gives it an editor.
        host.installEventFilter(&keys);
        host.show();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return host.isVisible() && host.windowHandle()->isExposed(); }));
    }

    void TearDown() override
    {
        if (editor) {
            editor->tearDown();
        }
    }

    void openEditor(bool isWindowCapture = false)
    {
        const QRectF capture(240, 180, 560, 380);
        EditWindowControllerSetup setup;
        setup.captureRect = capture;
        setup.screen = host.screen();
        // Turns the y-down capture into y up: 800 - (180 + 380) = 240.
        setup.selectionViewRect = QRectF(capture.x(), 800 - capture.bottom(), capture.width(), capture.height());
        setup.selectionRect = setup.selectionViewRect;
        setup.hostSelectionView = &host;
        setup.preSnapshot = host.backgroundSnapshot();
        setup.isWindowCapture = isWindowCapture;
        setup.onComplete = [this](std::optional<PointImage> image) { completions.push_back(std::move(image)); };
        host.updateSelectionRect(setup.selectionViewRect);
        host.setSelectionLocked(true);
        editor = std::make_unique<EditWindowController>(std::move(setup),
            EditorServices { &names, workspace.get(), [](const QScreen*) { return std::optional<quint32>(1); } });
        // A plain pointer, so it has to be cleared before the editor is destroyed; closeEditor()
        // does this.
        keys.editor = editor.get();
        editor->show();
        QCoreApplication::processEvents();
    }

    void closeEditor()
    {
        // Cleared first, so that no key event can reach the editor while it is being destroyed.
        keys.editor = nullptr;
        editor.reset();
    }

    // Keeps a PNG of the window when VISTEL_SCREENSHOT_DIR names a folder.
    void screenshot(const QString& name)
    {
        host.repaint();
        QCoreApplication::processEvents();
        QApplication::sync();
        const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            host.screen()->grabWindow(0, 0, 0, 1200, 800).save(QDir(dir).filePath(name));
        }
    }

    TestSupport::ScopedDefaults defaults;
    TestSupport::PrivateSessionBus bus;
    TestSupport::FakeFileManager fileManager;
    std::unique_ptr<FreedesktopWorkspace> workspace;
    HotkeyManagerShortcutNames names;
    QTemporaryDir folder;
    // Declared before the editor and so destroyed after it, because the editor's setup points at
    // this view.
    SelectionView host;
    SessionKeys keys;
    std::unique_ptr<EditWindowController> editor;
    // Collects across editors: a test that opens two in turn finds both results here in order.
    std::vector<std::optional<PointImage>> completions;
};

TEST_F(EditorX11Test, DrawsUndoesAndConfirmsFromTheKeyboardAndMouse)
{
    openEditor();
    ASSERT_NE(editor->canvasView(), nullptr);
    EXPECT_EQ(editor->canvasView()->currentColor(), QColor(0, 0x7A, 0xFF));

    // Puts the pointer inside the capture, which spans x 240 to 800 and y 180 to 560. The drag
    // below starts from this point.
    xdotool({ "mousemove", "500", "400" });
    xdotool({ "key", "r" });
    // The tool has to be active before the button goes down, or the drag would not draw a
    // rectangle.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->activeTool() == EditTool::rectangle; }));
    xdotool({ "mousedown", "1" });
    // Moving in two steps gives the drag an intermediate position before its end at (640, 500).
    xdotool({ "mousemove", "560", "440" });
    xdotool({ "mousemove", "640", "500" });
    xdotool({ "mouseup", "1" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->canvasView()->annotations().size() == 1; }));
    screenshot(QStringLiteral("editor-light.png"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    // Changes the look with the annotation still on the canvas, so the dark image shows the same
    // drawing as the light one.
    host.setPalette(dark);
    screenshot(QStringLiteral("editor-dark.png"));

    xdotool({ "key", "ctrl+z" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->canvasView()->annotations().empty(); }));
    xdotool({ "key", "ctrl+shift+z" }); // Shift-Z is redo, with or without Shift; Ctrl is not
    xdotool({ "key", "z" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->canvasView()->annotations().size() == 1; }));

    xdotool({ "key", "Return" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !completions.empty(); }));
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0].has_value());
    // The result keeps the size of the capture; drawing on it adds nothing.
    EXPECT_EQ(completions[0]->pointSize, QSizeF(560, 380));
    // The rectangle's blue outline crosses the row the drag went through.
    const QImage& image = completions[0]->pixels;
    // The drag runs from y 400 to 500, so 450 crosses its middle, and subtracting the capture's
    // top of 180 gives row 270. The rectangle's sides are expected near x 500 - 240 = 260 and 640
    // - 240 = 400.
    const int row = 450 - 180;
    bool blue = false;
    for (int x = 0; x < image.width() && !blue; ++x) {
        const QColor pixel = image.pixelColor(x, row);
        // The pen colour has blue 255 and red 0 and passes. The pale background has just as strong
        // a blue, but its red of 250 rules it out.
        blue = pixel.blue() > 200 && pixel.red() < 60;
    }
    EXPECT_TRUE(blue);
    EXPECT_EQ(editor->canvasView(), nullptr);
}

TEST_F(EditorX11Test, SaveWritesTheTemplatesNamesRevealsAndLeavesTheClipboardAlone)
{
    // A marker text: if saving also copied the image, the text would be gone at the end.
    QApplication::clipboard()->setText(QStringLiteral("keep me"));
    const QString history = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/vistel";
    // The folder may already exist on the machine, so the test compares against its state at the
    // start instead of expecting it to be absent.
    const bool hadHistory = QDir(history).exists();
    // Both rounds use the same template. The second finds edited.png in place and has to choose a
    // numbered name instead of overwriting it.
    for (const QString& expected : { QStringLiteral("edited.png"), QStringLiteral("edited 2.png") }) {
        openEditor();
        xdotool({ "mousemove", "500", "400" });
        xdotool({ "key", "ctrl+s" });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return QFile::exists(folder.filePath(expected)); }));
        // The file can appear before the editor has finished, so its canvas must be gone before
        // the editor is destroyed.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->canvasView() == nullptr; }));
        closeEditor();
    }
    // Exactly two files also means that no temporary file was left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    // The reveal requests arrive over the bus, possibly after the save itself is done.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fileManager.shownItems.size() == 2; }));
    EXPECT_EQ(QUrl(fileManager.shownItems[1].value(0)).toLocalFile(), folder.filePath(QStringLiteral("edited 2.png")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("keep me"));
    EXPECT_EQ(QDir(history).exists(), hadHistory);
    EXPECT_EQ(completions.size(), 2u);
    // Saving completes without an image, since the picture went to a file and there is nothing
    // left to hand on.
    EXPECT_FALSE(completions[0].has_value());
}

TEST_F(EditorX11Test, ConfirmWaitsWhileTheWindowCaptureLoads)
{
    openEditor(true);
    std::promise<std::optional<PointImage>> arrival;
    // Shared because the task's function object must be copyable and calls get() through a const
    // capture, and a plain std::future allows neither.
    auto future = arrival.get_future().share();
    auto preparation = std::make_shared<WindowCapturePreparation>(host.backgroundSnapshot(), QRectF(240, 180, 560, 380),
        QRectF(0, 0, 1200, 800),
        WindowCapturePreparation::CaptureTask::start([future](const CancellationToken&) { return future.get(); }));
    editor->attachWindowCapturePreparation(preparation);
    xdotool({ "mousemove", "500", "400" });
    // No wait is showing yet, so this press gets past the first check in SessionKeys and reaches
    // confirm(), which starts the wait.
    xdotool({ "key", "Return" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->isShowingWindowCaptureWait(); }));
    screenshot(QStringLiteral("editor-window-wait.png"));
    const QWidget* panel = host.findChild<QWidget*>(QStringLiteral("vistel.editor.windowCaptureWait"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(host.rect().contains(panel->geometry()))
        << panel->geometry().x() << "," << panel->geometry().y() << " " << panel->width() << "x" << panel->height();
    // Confirming must not deliver anything while the capture is still pending.
    EXPECT_TRUE(completions.empty());
    arrival.set_value(std::nullopt); // the direct capture failed: the snapshot crop is used
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !completions.empty(); }));
    ASSERT_TRUE(completions[0].has_value());
    // Only a lower bound is checked, so a result wider than the capture rectangle passes as well.
    EXPECT_EQ(completions[0]->pointSize.width() >= 560, true);
}

} // namespace
