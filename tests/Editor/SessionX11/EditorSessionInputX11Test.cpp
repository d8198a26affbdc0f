/*
 * Tests the live editor session with real X input: xdotool moves, clicks and types, and the tests
 * wait until the session, the editor or the X server shows the effect. The fixture adds a foreign
 * window, a colour picker and a save folder to the shared session setup. Much of it is about who
 * holds the keyboard after a dialog, menu, popover, colour pick or desktop switch, which is proved
 * by typing a key and seeing where it lands. Input arrives asynchronously, so each step waits for
 * its result before the next one depends on it.
 */
#include "Capture/Overlay/ColorPickerRunner.h"
#include "Capture/Overlay/FrozenScreenColorSampler.h"
#include "Capture/Overlay/ImageEditLauncher.h"
#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/OverlayWindowController.h"
#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/CaptureScreen.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Editor/Annotations/ImageAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Canvas/EditableTextField.h"
#include "Editor/Controls/HUDCheckboxButton.h"
#include "Editor/Controls/HUDPopupButton.h"
#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/EditWindowController.h"
#include "Editor/Window/EmojiSubToolbar.h"
#include "Editor/Window/MoreOptionsButton.h"
#include "Editor/Window/SpotlightSubToolbar.h"
#include "Editor/Window/TextSubToolbar.h"
#include "Editor/Window/ToolButton.h"
#include "Editor/Window/ToolbarView.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/ScreenCaptureBackend.h"
#include "UI/ToastWindow.h"
#include "UI/X11/X11WindowHints.h"
#include "Utilities/Defaults.h"
#include "Utilities/EditorStyleDefaults.h"
#include "Utilities/FontCatalog.h"
#include "support/editor/AnnotationRendering.h"
#include "support/TestSupport.h"
#include "support/editor/EditorSessionX11Test.h"
#include "support/x11/RootScreenshot.h"
#include "support/x11/TracedDesktopPresses.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using Item = ToolbarItemID;

QString number(double value)
{
    // Rounded to whole pixels, the form in which the pointer positions are passed to xdotool.
    return QString::number(qRound(value));
}

void clickAt(QPoint global)
{
    // The click has no position of its own and lands where the pointer is, so the move comes
    // first.
    xdotool({ "mousemove", number(global.x()), number(global.y()) });
    xdotool({ "click", "1" });
}

void clickOn(const QWidget* widget)
{
    // A null widget fails the test but returns from this helper alone; the caller runs on to its
    // next wait.
    ASSERT_NE(widget, nullptr);
    clickAt(widget->mapToGlobal(widget->rect().center()));
}

// The smallest rectangle holding every pixel for which `inked` holds.
QRect inkBounds(const QImage& image, const std::function<bool(int x, int y)>& inked)
{
    // Starts as a null rectangle, which a union ignores, so the first inked pixel sets the bounds
    // and an image without ink gives a null result. The predicate is called exactly once per
    // pixel, which lets a caller count in it.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (inked(x, y)) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// A capture session with its real key and mouse filter and the real editor,
// on the private Xvfb with openbox, next to another program's window that
// the window manager hands the focus to when ours let it go.
class EditorSessionInputX11 : public TestSupport::EditorSessionX11Test {
protected:
    void SetUp() override
    {
        EditorSessionX11Test::SetUp();
        // A skip or a fatal failure in the base set-up returns from that method only, so it has to
        // be asked for here before the server is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(folder.isValid());
        // The middle half of the screen each way: on a screen of 1920 by 1080 at the origin it
        // starts at (480, 270) and is 960 by 540.
        selection = QRect(screen.left() + screen.width() / 4, screen.top() + screen.height() / 4, screen.width() / 2,
            screen.height() / 2);
        // Made before the window manager starts. The window is kept because a later test gives it
        // the X focus by hand.
        otherProgram = server->createWindow(QRect(screen.left() + 40, screen.top() + 40, 400, 300), 0x2060a0);
        ASSERT_TRUE(startWindowManager());
        xdotool({ "mousemove", number(screen.left() + 10), number(screen.top() + 10) });
        startCaptureServices();
        // The sampler is made by a factory that reads the provider and the backend when it is
        // called, so both must still exist whenever a pick can start.
        colorPicker = std::make_unique<ColorPickerRunner>(ColorPickerRunner::Environment {
            [this] {
                return std::make_unique<FrozenScreenColorSampler>(*provider, [this](const QScreen* shown) {
                    return CaptureScreen::from(shown, backend->shareableContent(ContentListingOptions { true, true }))
                        .displayID;
                });
            },
            &pasteboard, [](const QString&) {} });
        // With asking turned on, the save button leads to a dialog; the directory is the test's
        // own temporary folder, so the files saved can be listed exactly.
        Defaults::setAskSaveLocation(true);
        Defaults::setScreenshotSaveDirectory(folder.path());
    }

    void TearDown() override
    {
        // The session holds a plain pointer to the colour picker through its services, so it ends
        // before the picker is destroyed. The picker in turn goes before the base class takes down
        // what its factory reads.
        endSession();
        colorPicker.reset();
        EditorSessionX11Test::TearDown();
    }

    // The live session services with the real editor and the colour picker.
    OverlaySessionServices pickerSessionServices()
    {
        // The editor borrows the picker; the fixture goes on owning it.
        OverlaySessionServices services = sessionServices(
            [this](EditorServices& editorServices) { editorServices.colorPicker = colorPicker.get(); });
        // Lets the session ask, at the moment it matters, whether a colour pick is running.
        services.colorSamplerActive = [this] { return colorPicker->isSampling(); };
        return services;
    }

    // Opens the overlay, drags the selection and waits for the editor.
    void openEditor()
    {
        EditorSessionX11Test::openEditor(
            selection.topLeft(), selection.bottomRight(), pickerSessionServices(), sessionCallbacks());
        // An open editor is not enough: keys typed by xdotool go to the window with the X focus,
        // so the tests start once a panel has it.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }));
    }

    // One spotlight drawn and selected, its tool's bar shown.
    void openEditorWithASelectedSpotlight(SpotlightSubToolbar*& bar)
    {
        // A fatal failure in here leaves `bar` as the caller set it, which is why callers start
        // with null and wrap the call in ASSERT_NO_FATAL_FAILURE.
        openEditor();
        xdotool({ "mousemove", number(selection.center().x()), number(selection.center().y()) });
        editor->selectTool(EditTool::spotlight);
        const QPoint from = selection.topLeft() + QPoint(60, 60);
        dragMouse(from, from + QPoint(160, 100));
        // The selection below needs the annotation to exist, and the drag has only been sent at
        // this point, not necessarily handled.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->canvasView()->annotations().size() == 1; }));
        ASSERT_TRUE(editor->canvasView()->selectAllAnnotations());
        // The cast doubles as a check that the bar now shown belongs to the spotlight tool.
        bar = qobject_cast<SpotlightSubToolbar*>(editor->subToolbarView());
        ASSERT_NE(bar, nullptr);
    }

    // One rectangle per call, drawn with the tool's key and a drag.
    void drawRectangle()
    {
        // The count taken here places the rectangle and tells when it has arrived. The first
        // starts 40, 40 inside the selection, the second 70, 60, so they are not drawn exactly
        // over each other.
        const size_t before = editor->canvasView()->annotations().size();
        xdotool({ "mousemove", number(selection.center().x()), number(selection.center().y()) });
        // The key is typed only while another tool is active; a call made with the rectangle tool
        // already on goes straight to the drag.
        if (editor->activeTool() != EditTool::rectangle) {
            xdotool({ "key", "r" });
            ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->activeTool() == EditTool::rectangle; }));
        }
        const QPoint from = selection.topLeft() + QPoint(40 + 30 * int(before), 40 + 20 * int(before));
        dragMouse(from, from + QPoint(120, 80));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->canvasView()->annotations().size() == before + 1; }));
    }

    ToolButton* toolbarButton(Item item) const
    {
        // The strips are searched in order and the first button for the item wins; null means that
        // no strip has one, so callers check before they use it.
        for (ToolbarView* strip : editor->toolbars()) {
            if (ToolButton* button = strip->button(item)) {
                return button;
            }
        }
        return nullptr;
    }

    // Stands in for another program: its id matches no panel, so panelHasKeyboard() is false while
    // it has the focus.
    xcb_window_t otherProgram = 0;

    // The window with the X keyboard focus is one of the session's panels.
    bool panelHasKeyboard() const
    {
        xcb_connection_t* c = server->connection();
        // Asked of the X server rather than of Qt, whose own idea of the focused window can lag
        // behind while focus events are still on their way.
        TestSupport::XcbReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!focus) {
            return false;
        }
        const xcb_window_t focused = focus->focus;
        // A focus of none or pointer root is no window's id and matches no panel, so it ends in
        // false like a foreign window.
        for (const auto& panel : session->windows()) {
            if (panel && xcb_window_t(panel->winId()) == focused) {
                return true;
            }
        }
        return false;
    }

    // Reads one 32-bit number from a window property. A failed request, a missing property,
    // another format or too little data gives no value, so a comparison with an expected number is
    // simply false.
    std::optional<quint32> cardinal(xcb_window_t window, const char* name) const
    {
        xcb_connection_t* c = server->connection();
        // The 0 asks the server to create an unknown atom, so a name nobody has used yet shows up
        // below as a missing property and not as an error here.
        TestSupport::XcbReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
        if (!atom) {
            return std::nullopt;
        }
        // The property length is counted in units of four bytes: offset 0 and length 1 fetch a
        // single number.
        TestSupport::XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
            return std::nullopt;
        }
        // Returned by value, since the data belongs to the reply.
        return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    }

    // The window manager publishes the number of desktops and the current one as properties of
    // this window.
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(server->connection())).data->root; }

    // Switches the window manager to the desktop and waits until this
    // program has seen the switch too.
    void showDesktop(quint32 desktop)
    {
        // xdotool only asks for the switch. The root property shows when the window manager has
        // made it; the sync and the event pass after that let Qt handle what the switch caused.
        xdotool({ "set_desktop", QString::number(desktop) });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return cardinal(root(), "_NET_CURRENT_DESKTOP") == desktop; }));
        X11WindowHints::syncWithServer();
        QCoreApplication::processEvents();
    }

    bool isViewable(const QWidget* window) const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window->winId())), nullptr));
        // Viewable is stricter than mapped: a mapped window inside an unmapped frame does not
        // count, so a window hidden with its desktop gives false.
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Three things together: no completion has been reported, the editor is still known, and it
    // still has its canvas.
    bool sessionGoesOn() const { return completions.empty() && editor != nullptr && editor->hasCanvas(); }

    // A new text started with the text tool by a click in the selection; its
    // field has the keyboard.
    QPointer<EditableTextField> beginText(QPoint at)
    {
        editor->selectTool(EditTool::text);
        clickAt(at);
        // A guarded pointer, because the canvas may close the field at any time; it then reads as
        // null instead of dangling.
        QPointer<EditableTextField> field;
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            field = editor->canvasView()->activeTextField();
            // Both levels are needed for typing: the field has Qt's focus within its window, and
            // that window's panel has the X focus.
            return field && field->hasFocus() && panelHasKeyboard();
        }));
        // The wait above does not stop the test, so this can be null or a field without focus;
        // callers assert on it.
        return field;
    }

    // Types the keys and waits until the field reads `expected`.
    static void typeInto(const QPointer<EditableTextField>& field, const char* keys, const QString& expected)
    {
        // The pause between letters gives each one time to be handled.
        xdotool({ "type", "--delay", "30", QString::fromLatin1(keys) });
        // `expected` is the whole text of the field, not just the new letters: typing "cd" after
        // "Ab" waits for "Abcd". A field that closes meanwhile fails here with its own message.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return field && field->currentText() == expected; }))
            << "the field " << (field ? "reads " + field->currentText().toStdString() : std::string("was closed"));
    }

    // Drags the slider's knob to a fraction of its track.
    static void dragSlider(const HUDSlider& slider, double fraction)
    {
        const QRectF track = slider.trackRect();
        // The current value as a fraction of the range, so the drag begins on the knob's centre.
        // On 0 to 100 with a value of 50 this is 0.5, halfway along the track; the range must be
        // wider than zero.
        const double at = (slider.doubleValue() - slider.minValue()) / (slider.maxValue() - slider.minValue());
        const int y = slider.height() / 2;
        dragMouse(slider.mapToGlobal(QPoint(qRound(track.left() + track.width() * at), y)),
            slider.mapToGlobal(QPoint(qRound(track.left() + track.width() * fraction), y)));
    }

    QTemporaryDir folder;
    QRect selection;
    // Declared before the picker, which keeps its address, so it is destroyed after it.
    FakePasteboard pasteboard;
    std::unique_ptr<ColorPickerRunner> colorPicker;
};

TEST_F(EditorSessionInputX11, TheEditorStaysOnItsDesktopUnlessKeptOnEveryDesktop)
{
    const auto count = cardinal(root(), "_NET_NUMBER_OF_DESKTOPS");
    const auto home = cardinal(root(), "_NET_CURRENT_DESKTOP");
    ASSERT_TRUE(count && home);
    ASSERT_GE(*count, 2u);
    // The next desktop, wrapping round: with four desktops, 3 leads to 0. At least two are needed
    // for it to differ from home.
    const quint32 other = (*home + 1) % *count;
    QImage pixels(640, 400, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0x30, 0x90, 0x60));

    for (const bool everyDesktop : { false, true }) {
        SCOPED_TRACE(everyDesktop ? "kept on every desktop" : "on its own desktop");
        // Cleared before each round, or the wait for an editor below could be met by the one from
        // the round before.
        editor = nullptr;
        completions.clear();
        // Opens the editor on a ready-made image, with no overlay drag; the last flag but one is
        // what the two rounds vary.
        session = ImageEditLauncher::present(pickerSessionServices(), PointImage::fromPixels(pixels),
            OverlayWindowController::PresetSource::pin, everyDesktop, sessionCallbacks());
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editor != nullptr && editor->hasCanvas(); }, 20000));
        QWidget* window = editor->canvasView()->window();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return isViewable(window) && panelHasKeyboard(); }));
        // The window manager standard writes all bits set in this property for a window on every
        // desktop; otherwise it holds the desktop's number.
        EXPECT_EQ(cardinal(xcb_window_t(window->winId()), "_NET_WM_DESKTOP"), everyDesktop ? 0xFFFFFFFFu : *home);

        showDesktop(other);
        // No waiting here, because showDesktop has already waited for the switch and passed the
        // events on.
        EXPECT_EQ(isViewable(window), everyDesktop);
        TestSupport::keepRootScreenshot(
            QStringLiteral("editor-other-desktop-") + (everyDesktop ? "every-desktop" : "own-desktop"));
        showDesktop(*home);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return isViewable(window); }));
        // Back on its desktop the editor has the keyboard again.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }));
        // A real key shows more than the focus query does: it must pass through the server, the
        // panel and the session's filter to change the tool.
        xdotool({ "key", "r" });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->activeTool() == EditTool::rectangle; }));
        EXPECT_TRUE(sessionGoesOn());
        // Ended inside the loop, so that the next round presents its own session with none left
        // over.
        session->cancel();
        session.reset();
        // The session's hint toast goes before the next one starts.
        ASSERT_TRUE(TestSupport::waitUntil(
            [] { return ToastWindow::current() == nullptr || !ToastWindow::current()->isVisible(); }, 10000));
    }
}

TEST_F(EditorSessionInputX11, ANameTypedIntoTheSaveDialogNamesTheSavedFile)
{
    openEditor();
    drawRectangle();
    ToolButton* save = toolbarButton(Item::save);
    ASSERT_NE(save, nullptr);
    clickAt(save->mapToGlobal(save->rect().center()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->saveDialog() && editor->saveDialog()->isVisible(); }));
    TestSupport::keepRootScreenshot(QStringLiteral("editor-save-dialog"));
    // Every letter of the name is an editor shortcut too (p pins, x closes).
    xdotool({ "key", "ctrl+a" });
    // Typed without a suffix; the saved file is expected to have gained ".png".
    xdotool({ "type", "--delay", "30", "report-pxq" });
    xdotool({ "key", "Return" });
    const QString saved = QDir(folder.path()).filePath(QStringLiteral("report-pxq.png"));
    // Listing the folder on a failure shows which name, if any, the file got instead.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFile::exists(saved); }, 20000))
        << QDir(folder.path()).entryList(QDir::Files).join(", ").toStdString();
    // A save ends the edit without an image for the clipboard.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !completions.empty(); }));
    EXPECT_FALSE(completions[0].has_value());
    // The exact list also rules out a second file, such as one under a suggested name.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("report-pxq.png") });
    // Existing is not enough: a file that does not decode as an image loads as null.
    EXPECT_FALSE(QImage(saved).isNull());
}

TEST_F(EditorSessionInputX11, EscapeInADialogMenuOrPopoverGoesBackToTheEditorWithEveryAnnotation)
{
    openEditor();
    drawRectangle();
    drawRectangle();
    // Counts the presses heard on the desktop, which tells when an Escape has passed through the
    // session's input tracing, whatever window took it.
    TestSupport::TracedDesktopPresses escapes(*input, *ownPresses);

    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    // Each case has a way to open something and a test for whether it is open. The same test is
    // waited on twice, first to become true and after Escape to become false.
    const std::vector<Case> cases {
        { "save dialog",
            [&] {
                ToolButton* save = toolbarButton(Item::save);
                clickAt(save->mapToGlobal(save->rect().center()));
            },
            [&] { return editor->saveDialog() && editor->saveDialog()->isVisible(); } },
        { "insert image dialog",
            [&] {
                ToolButton* insert = toolbarButton(Item::insertImage);
                clickAt(insert->mapToGlobal(insert->rect().center()));
                // A failed check in an opener leaves just the opener; the wait on isOpen that
                // follows then fails the test.
                ASSERT_TRUE(TestSupport::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                // The button opens a menu first, and its second entry leads to the dialog. The
                // next case stops at that menu.
                clickAt(menu->mapToGlobal(menu->actionGeometry(menu->actions().at(1)).center()));
            },
            [&] { return editor->insertImageDialog() && editor->insertImageDialog()->isVisible(); } },
        { "insert image menu",
            [&] {
                ToolButton* insert = toolbarButton(Item::insertImage);
                clickAt(insert->mapToGlobal(insert->rect().center()));
            },
            [] { return QApplication::activePopupWidget() != nullptr; } },
        { "emoji picker",
            [&] {
                xdotool({ "mousemove", number(selection.center().x()), number(selection.center().y()) });
                editor->selectTool(EditTool::emoji);
                auto* bar = qobject_cast<EmojiSubToolbar*>(editor->subToolbarView());
                ASSERT_NE(bar, nullptr);
                clickAt(bar->moreButton()->mapToGlobal(bar->moreButton()->rect().center()));
            },
            [&] { return editor->emojiPopover() && editor->emojiPopover()->isVisible(); } },
    };
    for (const Case& shown : cases) {
        SCOPED_TRACE(shown.name);
        shown.open();
        ASSERT_TRUE(TestSupport::waitUntil(shown.isOpen));
        TestSupport::keepRootScreenshot(
            QStringLiteral("editor-escape-") + QString::fromLatin1(shown.name).replace(' ', '-'));
        // Read before the key goes out, so that this Escape is press number before + 1.
        const int before = escapes.heard();
        xdotool({ "key", "Escape" });
        // Gone from the screen is half of the proof. The other half is below: the session survives
        // the same key once it has been traced.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !shown.isOpen(); }));
        // An Escape no window of ours got would have cancelled by then.
        ASSERT_TRUE(escapes.waitUntilTraced(before + 1));
        ASSERT_TRUE(sessionGoesOn());
        // Both rectangles must still be there, since an Escape that reached the editor could have
        // cost one of them.
        EXPECT_EQ(editor->canvasView()->annotations().size(), 2u);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }));
        // Takes the emoji tool off again, so each case starts without a tool.
        editor->selectTool(EditTool::none);
    }
    // The font menu runs its own event loop: Escape is typed from inside it.
    editor->selectTool(EditTool::text);
    auto* bar = qobject_cast<TextSubToolbar*>(editor->subToolbarView());
    ASSERT_NE(bar, nullptr);
    bool menuShown = false;
    // A timer still fires inside the menu's loop, where the code after the click may not run until
    // the menu has closed.
    QTimer typist;
    typist.setInterval(50);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        // The flag lets one tick act, so a single Escape is sent even if the menu is still there
        // at the next tick.
        if (qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr && !menuShown) {
            menuShown = true;
            TestSupport::keepRootScreenshot(QStringLiteral("editor-escape-font-menu"));
            xdotool({ "key", "Escape" });
        }
    });
    const int before = escapes.heard();
    typist.start();
    clickAt(bar->fontButton()->mapToGlobal(bar->fontButton()->rect().center()));
    // The flag is part of the condition because before the menu opens there is no popup either,
    // and the wait would end at once.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return menuShown && QApplication::activePopupWidget() == nullptr; }));
    typist.stop();
    ASSERT_TRUE(escapes.waitUntilTraced(before + 1));
    ASSERT_TRUE(sessionGoesOn());
    EXPECT_EQ(editor->canvasView()->annotations().size(), 2u);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }));

    // The keyboard is the editor's again: its own Escape ends the session.
    xdotool({ "key", "Escape" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !completions.empty(); }));
}

TEST_F(EditorSessionInputX11, ADismissedMenuLeavesTheKeyboardWithTheEditor)
{
    SpotlightSubToolbar* bar = nullptr;
    // Stops the test if the helper failed, since `bar` would then be null in the next line.
    ASSERT_NO_FATAL_FAILURE(openEditorWithASelectedSpotlight(bar));
    HUDSlider* slider = bar->slider();
    ToolButton* insert = toolbarButton(Item::insertImage);
    ASSERT_NE(insert, nullptr);
    const QWidget* side = editor->sideToolbarView();
    ASSERT_NE(side, nullptr);

    const struct {
        const char* name;
        std::function<void()> dismiss;
    } dismissals[] = {
        { "Escape",
            [] {
                xdotool({ "key", "Escape" });
            } },
        { "a click beside the menu", [&] { clickAt(side->mapToGlobal(QPoint(3, 3))); } },
    };
    for (const auto& dismissal : dismissals) {
        SCOPED_TRACE(dismissal.name);
        // The slider had the keyboard before the menu opened.
        clickAt(slider->mapToGlobal(slider->rect().center()));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return slider->hasFocus(); }));
        // Both are read after the click on the slider, which may itself change the brightness, and
        // anew in each round, because the arrow key of the first round has moved the spotlight.
        const double level = editor->canvasView()->spotlightBackgroundBrightness();
        const QRectF before = editor->canvasView()->annotations().front()->boundingRect();

        clickAt(insert->mapToGlobal(insert->rect().center()));
        ASSERT_TRUE(TestSupport::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        dismissal.dismiss();
        ASSERT_TRUE(TestSupport::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        // A closed popup does not yet mean the focus is back; a key typed too early could go
        // elsewhere.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }));
        // The arrow key now moves the selected spotlight, not the slider.
        xdotool({ "key", "Left" });
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return editor->canvasView()->annotations().front()->boundingRect() != before; }));
        // Waiting for the spotlight to move first means the key has been handled by now, so an
        // unchanged level shows that the slider did not get it.
        EXPECT_EQ(editor->canvasView()->spotlightBackgroundBrightness(), level);
        EXPECT_TRUE(sessionGoesOn());
    }
}

TEST_F(EditorSessionInputX11, AfterAColourPickTheNextKeyReachesTheEditor)
{
    openEditor();
    ToolButton* picker = toolbarButton(Item::colorPicker);
    ASSERT_NE(picker, nullptr);
    clickAt(picker->mapToGlobal(picker->rect().center()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return colorPicker->isSampling(); }));
    // The picker must really have taken the keyboard away, or getting it back later would prove
    // nothing.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !panelHasKeyboard(); }));
    // The picker's loupe beside the pointer, over the other program's window.
    xdotool({ "mousemove", number(selection.center().x()), number(selection.center().y()) });
    TestSupport::keepRootScreenshot(QStringLiteral("editor-color-picker-loupe"));
    xdotool({ "click", "1" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !colorPicker->isSampling(); }));
    // The server and Qt must agree, and on the canvas's own window rather than on some other
    // panel.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QWindow* focused = QGuiApplication::focusWindow();
        return panelHasKeyboard() && focused == editor->canvasView()->window()->windowHandle();
    }));
    // As the sampler's panels go the keyboard falls to the root, and the window
    // manager hands it on a moment later, on a busy machine after the editor
    // took it (a request to take it only until taken has ended by then): the
    // editor takes it back.
    TestSupport::waitUntil([] { return false; }, 200);
    // Plays the late hand-over on purpose by putting the focus on the other program's window,
    // instead of hoping for the timing of a busy machine.
    xcb_set_input_focus(server->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, otherProgram, XCB_CURRENT_TIME);
    server->sync();
    // Waits until the window manager has dealt with the change; otherwise the next check could see
    // the focus from before it and pass too soon.
    ASSERT_TRUE(windowManagerCaughtUp());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }));
    xdotool({ "key", "r" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->activeTool() == EditTool::rectangle; }));
    EXPECT_TRUE(sessionGoesOn());
}

TEST_F(EditorSessionInputX11, AFocusedSpotlightSliderTakesTheArrowKeys)
{
    SpotlightSubToolbar* bar = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEditorWithASelectedSpotlight(bar));
    const QRectF before = editor->canvasView()->annotations().front()->boundingRect();

    // The slider takes the keyboard with a click on its knob's row.
    HUDSlider* slider = bar->slider();
    // This click may move the knob, so the level to compare with is read after it and after the
    // focus has arrived.
    clickAt(slider->mapToGlobal(slider->rect().center()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return slider->hasFocus(); }));
    const double level = slider->doubleValue();
    xdotool({ "key", "Left" });
    xdotool({ "key", "Left" });
    // Asks for a lower value, not for an exact number of steps.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return slider->doubleValue() < level; }));
    // The spotlight is still selected and would have moved had the keys reached the canvas.
    EXPECT_EQ(editor->canvasView()->annotations().front()->boundingRect(), before);
    EXPECT_TRUE(sessionGoesOn());
}

// Clicks on the text bar while a text is typed: the style applies to that
// text, and the keys typed next go on into it.
TEST_F(EditorSessionInputX11, TheTextBarRestylesTheTextBeingTypedAndLeavesTheKeyboardInIt)
{
    openEditor();
    // Taken before any text exists: the pixels in which the final output differs from it are the
    // text's ink.
    const std::optional<PointImage> base = editor->currentCompositeImage();
    ASSERT_TRUE(base);
    const QPointer<EditableTextField> field = beginText(selection.topLeft() + QPoint(60, 60));
    ASSERT_TRUE(field);
    auto* bar = qobject_cast<TextSubToolbar*>(editor->subToolbarView());
    ASSERT_NE(bar, nullptr);
    const QColor blue = EditorStyleDefaults::paletteColors()[1];
    const QColor first = field->annotationColor();
    // The colours must differ, or finding the first one absent at the end could not tell a
    // restyled text from an unchanged one.
    ASSERT_NE(first.rgb(), blue.rgb());
    const double firstSize = field->annotationFontSize();

    ASSERT_NO_FATAL_FAILURE(typeInto(field, "Ab", QStringLiteral("Ab")));
    clickOn(bar->colorButtons()[1]);
    // No click on the field in between: the letters arrive only if the colour button left the
    // keyboard where it was.
    ASSERT_NO_FATAL_FAILURE(typeInto(field, "cd", QStringLiteral("Abcd")));
    EXPECT_EQ(field->annotationColor().rgb(), blue.rgb());
    clickOn(bar->strokeCheckbox());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return field && field->hasStroke; }));
    dragSlider(*bar->slider(), 0.7);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // More than 20 larger shows that the drag had a real effect; the equality shows that field
        // and slider agree on the size.
        return field && field->annotationFontSize() > firstSize + 20
            && field->annotationFontSize() == bar->slider()->doubleValue();
    }));
    ASSERT_NO_FATAL_FAILURE(typeInto(field, "e", QStringLiteral("Abcde")));
    // Read after the last change of style, so the reference text below is drawn at the final size.
    const double size = field->annotationFontSize();
    EXPECT_EQ(editor->activeTool(), EditTool::text);
    // Nothing has been committed yet: the text is still the one field being typed in.
    EXPECT_TRUE(editor->canvasView()->annotations().empty());
    ASSERT_TRUE(sessionGoesOn());
    TestSupport::keepRootScreenshot(QStringLiteral("editor-text-restyled"));

    clickOn(toolbarButton(Item::confirm));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !completions.empty(); }));
    ASSERT_TRUE(completions[0].has_value());
    // Both images get the same 32-bit format, so that comparing raw pixel values compares colours.
    const QImage output = completions[0]->pixels.convertToFormat(QImage::Format_RGB32);
    const QImage plain = base->pixels.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(output.size(), plain.size());
    // Points and pixels are equal in number here, so the font size can be used as it is in the
    // reference drawing.
    ASSERT_EQ(output.size(), completions[0]->pointSize.toSize());

    // One text, blue and outlined, and nothing in the first colour.
    const QColor outline = TextAnnotation::strokeColor(blue);
    int blueInk = 0;
    int outlineInk = 0;
    int firstInk = 0;
    // Counts the colours while it finds the bounds. A pixel equal to the plain picture is skipped
    // first, so similar colours in the background are not counted.
    const QRect ink = inkBounds(output, [&](int x, int y) {
        if (output.pixel(x, y) == plain.pixel(x, y)) {
            return false;
        }
        const QColor colour = output.pixelColor(x, y);
        // The tolerance of 8 takes in small deviations in colour; blended edge pixels may match
        // none of the three and still widen the bounds.
        blueInk += AnnotationRendering::near(colour, blue, 8) ? 1 : 0;
        outlineInk += AnnotationRendering::near(colour, outline, 8) ? 1 : 0;
        firstInk += AnnotationRendering::near(colour, first, 8) ? 1 : 0;
        return true;
    });
    EXPECT_GT(blueInk, 200);
    EXPECT_GT(outlineInk, 50);
    EXPECT_EQ(firstInk, 0);
    // As large as "Abcde" drawn whole at the new size.
    TextAnnotation expected(QStringLiteral("Abcde"), QPointF(20, 20), blue, size, std::nullopt);
    expected.hasStroke = true;
    const QColor backdrop(90, 90, 90);
    const QImage reference = AnnotationRendering::render({ &expected }, output.width(), output.height(), backdrop);
    // The reference stands on one flat colour, so whatever differs from it is ink.
    const QRect expectedInk
        = inkBounds(reference, [&](int x, int y) { return reference.pixelColor(x, y) != backdrop; });
    // A few pixels of play, since the two texts stand at different positions on different
    // backgrounds.
    EXPECT_NEAR(ink.width(), expectedInk.width(), 4);
    EXPECT_NEAR(ink.height(), expectedInk.height(), 4);
}

// The font menu and the callout box restyle the text being typed too; the
// keyboard comes back to the field after the menu, and every letter typed
// there is text, x included (the editor's key for closing).
TEST_F(EditorSessionInputX11, TheFontMenuAndCalloutRestyleTheTextBeingTypedAndXIsText)
{
    openEditor();
    const QPointer<EditableTextField> field = beginText(selection.topLeft() + QPoint(60, 60));
    ASSERT_TRUE(field);
    auto* bar = qobject_cast<TextSubToolbar*>(editor->subToolbarView());
    ASSERT_NE(bar, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeInto(field, "x", QStringLiteral("x")));

    // The menu runs its own event loop: the family is chosen from inside it.
    QString family;
    QTimer chooser;
    chooser.setInterval(50);
    QObject::connect(&chooser, &QTimer::timeout, &chooser, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Acts once, and only on a menu with at least three entries, since the third is the one
        // taken.
        if (menu == nullptr || !family.isEmpty() || menu->actions().size() < 3) {
            return;
        }
        QAction* item = menu->actions().at(2);
        // Noted before the click: a set family makes later ticks return, and it is the name the
        // field is checked against.
        family = item->text();
        TestSupport::keepRootScreenshot(QStringLiteral("editor-text-font-menu"));
        clickAt(menu->mapToGlobal(menu->actionGeometry(item).center()));
    });
    chooser.start();
    clickOn(bar->fontButton());
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !family.isEmpty() && QApplication::activePopupWidget() == nullptr; }));
    chooser.stop();
    // The new font alone is not enough: the field must also have the focus again, in Qt and on the
    // server, before the next letter is typed.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return field && field->annotationFontName == family && field->hasFocus() && panelHasKeyboard(); }));
    // The letter that could close the editor is the best probe: it must lengthen the text and
    // leave the session open.
    ASSERT_NO_FATAL_FAILURE(typeInto(field, "x", QStringLiteral("xx")));

    clickOn(bar->calloutCheckbox());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return field && field->hasCallout(); }));
    ASSERT_NO_FATAL_FAILURE(typeInto(field, "x", QStringLiteral("xxx")));
    EXPECT_EQ(editor->activeTool(), EditTool::text);
    ASSERT_TRUE(sessionGoesOn());

    // Return turns the field into an annotation, whose count goes from none to one.
    xdotool({ "key", "Return" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->canvasView()->annotations().size() == 1; }));
    const auto* text = dynamic_cast<const TextAnnotation*>(editor->canvasView()->annotations().front().get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, QStringLiteral("xxx"));
    // The annotation's font name is optional, and comparing with a filled optional also fails if
    // none was stored.
    EXPECT_EQ(text->fontName, std::optional<QString>(family));
    EXPECT_TRUE(text->hasCallout);
    EXPECT_TRUE(sessionGoesOn());
}

// The insert image dialog opens with the keyboard in its name field: a path
// typed there and Return insert that picture (its letters are editor keys too).
TEST_F(EditorSessionInputX11, APathTypedIntoTheInsertImageDialogInsertsThatPicture)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(250, 120, 20));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("inserted-pxq.png"));
    // Written before the editor opens, so the file is there when its name is typed.
    ASSERT_TRUE(picture.save(path));
    openEditor();
    clickOn(toolbarButton(Item::insertImage));
    ASSERT_TRUE(TestSupport::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    clickAt(menu->mapToGlobal(menu->actionGeometry(menu->actions().at(1)).center()));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return editor->insertImageDialog() && editor->insertImageDialog()->isVisible(); }));
    TestSupport::keepRootScreenshot(QStringLiteral("editor-insert-image-dialog"));

    // The full path is typed, so the folder the dialog starts in does not matter.
    xdotool({ "type", "--delay", "30", path });
    xdotool({ "key", "Return" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->canvasView()->annotations().size() == 1; }, 20000));
    const auto* inserted = dynamic_cast<const ImageAnnotation*>(editor->canvasView()->annotations().front().get());
    ASSERT_NE(inserted, nullptr);
    // One point per pixel: the picture of 120 by 80 is inserted at its own size.
    EXPECT_EQ(inserted->boundingRect().size(), QSizeF(120, 80));
    // The letters of the path must not have picked a tool on their way into the name field.
    EXPECT_EQ(editor->activeTool(), EditTool::none);
    EXPECT_TRUE(sessionGoesOn());
}

} // namespace
