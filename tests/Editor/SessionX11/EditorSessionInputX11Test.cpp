#include "Capture/Overlay/ColorPickerRunner.h"
#include "Capture/Overlay/FrozenScreenColorSampler.h"
#include "Capture/Overlay/ImageEditLauncher.h"
#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/OverlayWindowController.h"
#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/CaptureScreen.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Canvas/EditCanvasView.h"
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
#include "support/TestSupport.h"
#include "support/editor/EditorSessionX11Test.h"
#include "support/x11/RootScreenshot.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using Item = ToolbarItemID;

QString number(double value)
{
    return QString::number(qRound(value));
}

void clickAt(QPoint global)
{
    xdotool({ "mousemove", number(global.x()), number(global.y()) });
    xdotool({ "click", "1" });
}

// A capture session with its real key and mouse filter and the real editor,
// on the private Xvfb with openbox, next to another program's window that
// the window manager hands the focus to when ours let it go.
class EditorSessionInputX11 : public TestSupport::EditorSessionX11Test {
protected:
    void SetUp() override
    {
        EditorSessionX11Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(folder.isValid());
        selection = QRect(screen.left() + screen.width() / 4, screen.top() + screen.height() / 4, screen.width() / 2,
            screen.height() / 2);
        server->createWindow(QRect(screen.left() + 40, screen.top() + 40, 400, 300), 0x2060a0);
        ASSERT_TRUE(startWindowManager());
        xdotool({ "mousemove", number(screen.left() + 10), number(screen.top() + 10) });
        startCaptureServices();
        colorPicker = std::make_unique<ColorPickerRunner>(ColorPickerRunner::Environment {
            [this] {
                return std::make_unique<FrozenScreenColorSampler>(*provider, [this](const QScreen* shown) {
                    return CaptureScreen::from(shown, backend->shareableContent(ContentListingOptions { true, true }))
                        .displayID;
                });
            },
            &pasteboard, [](const QString&) {} });
        Defaults::setAskSaveLocation(true);
        Defaults::setScreenshotSaveDirectory(folder.path());
    }

    void TearDown() override
    {
        endSession();
        colorPicker.reset();
        EditorSessionX11Test::TearDown();
    }

    // The live session services with the real editor and the colour picker.
    OverlaySessionServices pickerSessionServices()
    {
        OverlaySessionServices services = sessionServices(
            [this](EditorServices& editorServices) { editorServices.colorPicker = colorPicker.get(); });
        services.colorSamplerActive = [this] { return colorPicker->isSampling(); };
        return services;
    }

    // Opens the overlay, drags the selection and waits for the editor.
    void openEditor()
    {
        EditorSessionX11Test::openEditor(
            selection.topLeft(), selection.bottomRight(), pickerSessionServices(), sessionCallbacks());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }));
    }

    // One spotlight drawn and selected, its tool's bar shown.
    void openEditorWithASelectedSpotlight(SpotlightSubToolbar*& bar)
    {
        openEditor();
        xdotool({ "mousemove", number(selection.center().x()), number(selection.center().y()) });
        editor->selectTool(EditTool::spotlight);
        const QPoint from = selection.topLeft() + QPoint(60, 60);
        dragMouse(from, from + QPoint(160, 100));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->canvasView()->annotations().size() == 1; }));
        ASSERT_TRUE(editor->canvasView()->selectAllAnnotations());
        bar = qobject_cast<SpotlightSubToolbar*>(editor->subToolbarView());
        ASSERT_NE(bar, nullptr);
    }

    // One rectangle per call, drawn with the tool's key and a drag.
    void drawRectangle()
    {
        const size_t before = editor->canvasView()->annotations().size();
        xdotool({ "mousemove", number(selection.center().x()), number(selection.center().y()) });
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
        for (ToolbarView* strip : editor->toolbars()) {
            if (ToolButton* button = strip->button(item)) {
                return button;
            }
        }
        return nullptr;
    }

    // The window with the X keyboard focus is one of the session's panels.
    bool panelHasKeyboard() const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!focus) {
            return false;
        }
        const xcb_window_t focused = focus->focus;
        for (const auto& panel : session->windows()) {
            if (panel && xcb_window_t(panel->winId()) == focused) {
                return true;
            }
        }
        return false;
    }

    std::optional<quint32> cardinal(xcb_window_t window, const char* name) const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
        if (!atom) {
            return std::nullopt;
        }
        TestSupport::XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
            return std::nullopt;
        }
        return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(server->connection())).data->root; }

    // Switches the window manager to the desktop and waits until this
    // program has seen the switch too.
    void showDesktop(quint32 desktop)
    {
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
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    bool sessionGoesOn() const { return completions.empty() && editor != nullptr && editor->hasCanvas(); }

    QTemporaryDir folder;
    QRect selection;
    FakePasteboard pasteboard;
    std::unique_ptr<ColorPickerRunner> colorPicker;
};

TEST_F(EditorSessionInputX11, TheEditorStaysOnItsDesktopUnlessKeptOnEveryDesktop)
{
    const auto count = cardinal(root(), "_NET_NUMBER_OF_DESKTOPS");
    const auto home = cardinal(root(), "_NET_CURRENT_DESKTOP");
    ASSERT_TRUE(count && home);
    ASSERT_GE(*count, 2u);
    const quint32 other = (*home + 1) % *count;
    QImage pixels(640, 400, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0x30, 0x90, 0x60));

    for (const bool everyDesktop : { false, true }) {
        SCOPED_TRACE(everyDesktop ? "kept on every desktop" : "on its own desktop");
        editor = nullptr;
        completions.clear();
        session = ImageEditLauncher::present(pickerSessionServices(), PointImage::fromPixels(pixels),
            OverlayWindowController::PresetSource::pin, everyDesktop, sessionCallbacks());
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editor != nullptr && editor->hasCanvas(); }, 20000));
        QWidget* window = editor->canvasView()->window();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return isViewable(window) && panelHasKeyboard(); }));
        EXPECT_EQ(cardinal(xcb_window_t(window->winId()), "_NET_WM_DESKTOP"), everyDesktop ? 0xFFFFFFFFu : *home);

        showDesktop(other);
        EXPECT_EQ(isViewable(window), everyDesktop);
        TestSupport::keepRootScreenshot(
            QStringLiteral("editor-other-desktop-") + (everyDesktop ? "every-desktop" : "own-desktop"));
        showDesktop(*home);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return isViewable(window); }));
        // Back on its desktop the editor has the keyboard again.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }));
        xdotool({ "key", "r" });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->activeTool() == EditTool::rectangle; }));
        EXPECT_TRUE(sessionGoesOn());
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
    xdotool({ "type", "--delay", "30", "report-pxq" });
    xdotool({ "key", "Return" });
    const QString saved = QDir(folder.path()).filePath(QStringLiteral("report-pxq.png"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFile::exists(saved); }, 20000))
        << QDir(folder.path()).entryList(QDir::Files).join(", ").toStdString();
    // A save ends the edit without an image for the clipboard.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !completions.empty(); }));
    EXPECT_FALSE(completions[0].has_value());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("report-pxq.png") });
    EXPECT_FALSE(QImage(saved).isNull());
}

TEST_F(EditorSessionInputX11, EscapeInADialogMenuOrPopoverGoesBackToTheEditorWithEveryAnnotation)
{
    openEditor();
    drawRectangle();
    drawRectangle();

    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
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
                ASSERT_TRUE(TestSupport::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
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
        xdotool({ "key", "Escape" });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !shown.isOpen(); }));
        // Longer than the session waits for a key of its own after another
        // program's: an Escape no window of ours got would cancel by then.
        TestSupport::waitUntil([] { return false; }, 600);
        ASSERT_TRUE(sessionGoesOn());
        EXPECT_EQ(editor->canvasView()->annotations().size(), 2u);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }));
        editor->selectTool(EditTool::none);
    }
    // The font menu runs its own event loop: Escape is typed from inside it.
    editor->selectTool(EditTool::text);
    auto* bar = qobject_cast<TextSubToolbar*>(editor->subToolbarView());
    ASSERT_NE(bar, nullptr);
    bool menuShown = false;
    QTimer typist;
    typist.setInterval(50);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr && !menuShown) {
            menuShown = true;
            TestSupport::keepRootScreenshot(QStringLiteral("editor-escape-font-menu"));
            xdotool({ "key", "Escape" });
        }
    });
    typist.start();
    clickAt(bar->fontButton()->mapToGlobal(bar->fontButton()->rect().center()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return menuShown && QApplication::activePopupWidget() == nullptr; }));
    typist.stop();
    TestSupport::waitUntil([] { return false; }, 600);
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
        const double level = editor->canvasView()->spotlightBackgroundBrightness();
        const QRectF before = editor->canvasView()->annotations().front()->boundingRect();

        clickAt(insert->mapToGlobal(insert->rect().center()));
        ASSERT_TRUE(TestSupport::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        dismissal.dismiss();
        ASSERT_TRUE(TestSupport::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }));
        // The arrow key now moves the selected spotlight, not the slider.
        xdotool({ "key", "Left" });
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return editor->canvasView()->annotations().front()->boundingRect() != before; }));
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
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !panelHasKeyboard(); }, 10000));
    // The picker's loupe beside the pointer, over the other program's window.
    xdotool({ "mousemove", number(selection.center().x()), number(selection.center().y()) });
    TestSupport::keepRootScreenshot(QStringLiteral("editor-color-picker-loupe"));
    xdotool({ "click", "1" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !colorPicker->isSampling(); }, 10000));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }, 10000));
    // The window manager moves the focus on as the sampler's panels go, a
    // moment later; the editor takes it back.
    TestSupport::waitUntil([] { return false; }, 1000);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panelHasKeyboard(); }, 10000));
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
    clickAt(slider->mapToGlobal(slider->rect().center()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return slider->hasFocus(); }));
    const double level = slider->doubleValue();
    xdotool({ "key", "Left" });
    xdotool({ "key", "Left" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return slider->doubleValue() < level; }));
    EXPECT_EQ(editor->canvasView()->annotations().front()->boundingRect(), before);
    EXPECT_TRUE(sessionGoesOn());
}

} // namespace
