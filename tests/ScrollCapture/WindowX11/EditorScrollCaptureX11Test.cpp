#include "Capture/Overlay/CaptureEnvironment.h"
#include "Capture/Overlay/OverlayWindowController.h"
#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/CaptureScreen.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/EditWindowController.h"
#include "Editor/Window/EditorScrollCaptureSession.h"
#include "Editor/Window/ToolButton.h"
#include "Editor/Window/ToolbarView.h"
#include "Platform/ForegroundWindows.h"
#include "Platform/GlobalInputMonitor.h"
#include "Platform/SyntheticInput.h"
#include "ScrollCapture/Drivers/AutoScroller.h"
#include "ScrollCapture/Window/ScrollCaptureServices.h"
#include "ScrollCapture/Window/ScrollCropView.h"
#include "ScrollCapture/Window/ScrollPreviewWindow.h"
#include "UI/ToastWindow.h"
#include "UI/X11/X11WindowHints.h"
#include "Utilities/Localizer.h"

#include "ClickWitnessProcess.h"
#include "support/scroll/ScrollingListWindow.h"
#include "support/TestSupport.h"
#include "support/editor/EditorSessionX11Test.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using Item = ToolbarItemID;
using Mode = EditorScrollCaptureSession::Mode;

// The desktop as a screenshot tool sees it, kept when VISTEL_SCREENSHOT_DIR
// names a folder.
void keepScreenshot(const QString& name)
{
    const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) {
        return;
    }
    QCoreApplication::processEvents();
    X11WindowHints::syncWithServer();
    QProcess::execute(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), QDir(dir).filePath(name + QStringLiteral(".png")) });
}

QString number(double value)
{
    return QString::number(qRound(value));
}

void clickAt(QPoint global)
{
    xdotool({ "mousemove", number(global.x()), number(global.y()) });
    xdotool({ "click", "1" });
}

QString toast()
{
    return ToastWindow::current() ? ToastWindow::current()->message() : QString();
}

// A capture session with the real editor on the private Xvfb, over a window
// whose long list is to be captured.
class EditorScrollCaptureX11 : public TestSupport::EditorSessionX11Test {
protected:
    static constexpr QRect listArea { 300, 200, 400, 360 };

    void SetUp() override
    {
        EditorSessionX11Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(startWindowManager());
        xdotool({ "mousemove", "10", "10" });
        startCaptureServices();
        ASSERT_TRUE(input->isAvailable());
    }

    void TearDown() override
    {
        endSession();
        list.reset();
        EditorSessionX11Test::TearDown();
    }

    void showList(int rows, QRect area = listArea)
    {
        list = std::make_unique<ScrollingListWindow>(rows, area);
        list->show();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return list->windowHandle() && list->windowHandle()->isExposed(); }));
        QCoreApplication::processEvents();
        X11WindowHints::syncWithServer();
    }

    // Opens the overlay and drags the selection over the list.
    void selectList(QRect area = listArea)
    {
        OverlaySessionServices services = sessionServices([this](EditorServices& editorServices) {
            editorServices.scrollCapture
                = ScrollCaptureServices::live(CaptureEnvironment::live(backend), input.get(), [] { return true; });
        });
        OverlayWindowController::Callbacks callbacks = sessionCallbacks();
        callbacks.onRecordingSelection = [](const QRectF&, QScreen*) {};
        openEditor(area.topLeft(), QPoint(area.left() + area.width(), area.top() + area.height()), std::move(services),
            std::move(callbacks));
    }

    ToolButton* scrollItem() const
    {
        for (ToolbarView* strip : editor->toolbars()) {
            if (ToolButton* button = strip->button(Item::scrollCapture)) {
                return button;
            }
        }
        return nullptr;
    }

    // Picks the mode from the item's menu, as the user does.
    void chooseMode(Mode mode)
    {
        ToolButton* item = scrollItem();
        ASSERT_NE(item, nullptr);
        clickAt(item->mapToGlobal(item->rect().center()));
        EditorScrollCaptureSession* scroll = editor->scrollCaptureSession();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return scroll->modeMenu() && scroll->modeMenu()->isVisible(); }));
        QMenu* menu = scroll->modeMenu();
        QAction* action = menu->actions().at(mode == Mode::automatic ? 0 : 1);
        clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->isScrollCapturing(); }));
    }

    bool waitForCrop(int timeoutMs = 60000)
    {
        return TestSupport::waitUntil([&] { return editor->isCropping(); }, timeoutMs);
    }

    std::unique_ptr<ScrollingListWindow> list;
};

} // namespace

TEST_F(EditorScrollCaptureX11, AutomaticCaptureOfAListEndsInACropOfTheWholeList)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette;
        if (dark) {
            palette.setColor(QPalette::Window, QColor(30, 30, 32));
            palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
            palette.setColor(QPalette::Base, QColor(50, 50, 52));
        }
        QApplication::setPalette(palette);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        if (!list) {
            showList(60);
        }
        list->scrollToTop();
        selectList();
        chooseMode(Mode::automatic);
        EditorScrollCaptureSession* scroll = editor->scrollCaptureSession();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return scroll->previewWindow() && scroll->previewWindow()->isVisible() && list->offset() > 100; },
            30000))
            << "offset " << list->offset() << " preview " << (scroll->previewWindow() != nullptr) << " visible "
            << (scroll->previewWindow() && scroll->previewWindow()->isVisible()) << " clicks "
            << (scroll->autoScroller() ? scroll->autoScroller()->postedWheelClicks() : -1) << " capturing "
            << editor->isScrollCapturing() << " cropping " << editor->isCropping() << " toast "
            << toast().toStdString();
        EXPECT_TRUE(scroll->holdsKeyboard());
        // The preview beside the selection keeps clear of the stop button.
        ASSERT_NE(scroll->controlWindow(), nullptr);
        EXPECT_FALSE(scroll->previewWindow()->geometry().intersects(scroll->controlWindow()->geometry()));
        EXPECT_FALSE(scroll->previewWindow()->geometry().intersects(listArea));
        EXPECT_FALSE(scroll->hintWindow()->geometry().intersects(listArea));
        keepScreenshot(QStringLiteral("scroll-capturing-") + look);

        // The list's end: four scrolled steps without new rows.
        ASSERT_TRUE(waitForCrop());
        EXPECT_EQ(list->offset(), list->maximumOffset());
        EXPECT_FALSE(scroll->holdsKeyboard());
        ScrollCropView* crop = scroll->cropView();
        ASSERT_NE(crop, nullptr);
        // Every grab, the last settled one too, joined the long image.
        EXPECT_EQ(toast(), Localizer::string(QStringLiteral("cropLongScreenshotHint")));
        const PointImage whole = crop->croppedImage();
        EXPECT_EQ(firstDifferentRow(whole.pixels, list->fullRendering()), std::nullopt);

        // Trim the top while the strip shows the rows around the line.
        const QRectF frame = crop->imageFrame();
        const QPoint top = crop->mapToGlobal(QPointF(frame.center().x(), frame.top()).toPoint());
        xdotool({ "mousemove", number(top.x()), number(top.y()) });
        xdotool({ "mousedown", "1" });
        xdotool({ "mousemove", number(top.x()), number(top.y() + frame.height() / 4) });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return crop->activeEdge() == ScrollCropView::Edge::top; }));
        keepScreenshot(QStringLiteral("scroll-crop-dragging-") + look);
        xdotool({ "mouseup", "1" });
        const PointImage band = crop->croppedImage();
        EXPECT_LT(band.pixels.height(), whole.pixels.height());

        // Return with Ctrl, Alt or Super does not confirm; Return and keypad Enter do.
        for (const char* chord : { "ctrl+Return", "alt+Return", "super+KP_Enter" }) {
            xdotool({ "key", chord });
            QCoreApplication::processEvents();
            EXPECT_TRUE(editor->isCropping()) << chord;
        }
        xdotool({ "key", dark ? "KP_Enter" : "Return" });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !editor->isCropping(); }));
        ASSERT_TRUE(editor->canvasView()->hasPreviewImage());
        EXPECT_EQ(editor->canvasView()->previewImage()->pixels, band.pixels);
        SelectionView* host = session->activeSelectionViews().at(0);
        EXPECT_EQ(host->selectionSizeLabelOverride(), EditWindowController::sizeLabelText(band.pointSize));
        keepScreenshot(QStringLiteral("scroll-loaded-") + look);
        session.reset();
        editor = nullptr;
    }
}

TEST_F(EditorScrollCaptureX11, FinishKeysThroughTheKeyboard)
{
    showList(200);
    selectList();
    // Shift held from the start does not stop, nor does releasing it; Ctrl does.
    xdotool({ "keydown", "shift" });
    chooseMode(Mode::manual);
    EXPECT_EQ(editor->scrollCaptureSession()->hintWindow()->text(),
        Localizer::string(QStringLiteral("scrollCaptureManualHint")));
    // The user scrolls once the preview shows the first frame: rows scrolled
    // past before it was taken are not in the capture.
    ScrollPreviewWindow* preview = editor->scrollCaptureSession()->previewWindow();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !preview->image().isNull(); }));
    xdotool({ "keyup", "shift" });
    xdotool({ "mousemove", number(listArea.center().x()), number(listArea.center().y()) });
    xdotool({ "click", "--repeat", "4", "--delay", "300", "5" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return list->offset() == 4 * ScrollingListWindow::pixelsPerClick; }))
        << list->offset();
    // The preview grew taller than one frame: grabs with new rows were kept.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QImage& image = preview->image();
        return image.height() * listArea.width() > listArea.height() * image.width();
    })) << "preview "
        << preview->image().width() << "x" << preview->image().height() << ", capturing "
        << editor->isScrollCapturing();
    EXPECT_TRUE(editor->isScrollCapturing());
    xdotool({ "key", "ctrl" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !editor->isScrollCapturing(); }));
    ASSERT_TRUE(waitForCrop());
    EXPECT_GT(editor->scrollCaptureSession()->cropView()->croppedImage().pixels.height(), listArea.height());
    session.reset();
    editor = nullptr;

    // Caps Lock finishes too, and Escape keeps the frames without ending the edit.
    for (const char* key : { "Caps_Lock", "Escape" }) {
        SCOPED_TRACE(key);
        selectList();
        chooseMode(Mode::manual);
        xdotool({ "key", key });
        ASSERT_TRUE(waitForCrop());
        EXPECT_TRUE(completions.empty());
        EXPECT_TRUE(editor->hasCanvas());
        if (std::string(key) == "Caps_Lock") {
            xdotool({ "key", "Caps_Lock" });
        }
        session.reset();
        editor = nullptr;
    }
}

TEST_F(EditorScrollCaptureX11, TheCropTakesOnlyItsOwnKeys)
{
    showList(100);
    selectList();
    chooseMode(Mode::manual);
    xdotool({ "key", "ctrl" });
    ASSERT_TRUE(waitForCrop());
    // Tool keys, pin, close, undo and redo, the arrows and Delete do nothing here.
    for (const char* key : { "r", "p", "x", "ctrl+z", "shift+z", "Left", "Delete" }) {
        xdotool({ "key", key });
    }
    // Return confirms the crop, after every key before it was handled.
    xdotool({ "key", "Return" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !editor->isCropping(); }));
    EXPECT_TRUE(completions.empty());
    ASSERT_TRUE(editor->hasCanvas());
    EXPECT_TRUE(editor->canvasView()->hasPreviewImage());
    EXPECT_EQ(editor->activeTool(), EditTool::none);
}

TEST_F(EditorScrollCaptureX11, OneClickOnTheStopButtonFinishesWhileAnotherApplicationIsActive)
{
    showList(100);
    selectList();
    chooseMode(Mode::manual);
    ScrollCaptureControlWindow* stop = editor->scrollCaptureSession()->controlWindow();
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return stop->isVisible(); }));

    // The user turned to another application meanwhile.
    ClickWitnessProcess other(QRect(20, 20, 200, 120), ClickWitnessProcess::Stacking::managed);
    ASSERT_TRUE(other.waitUntilShown());
    const std::unique_ptr<ForegroundWindows> foreground = ForegroundWindowsFactory::make();
    foreground->activate(other.window());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return foreground->activeForeignWindow() == other.window(); }, 30000));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QGuiApplication::focusWindow() == nullptr; }, 30000));
    ASSERT_TRUE(editor->isScrollCapturing());

    clickAt(stop->mapToGlobal(stop->rect().center()));
    ASSERT_TRUE(waitForCrop());
    EXPECT_TRUE(completions.empty());
    EXPECT_TRUE(other.presses().empty());
}

TEST_F(EditorScrollCaptureX11, ClicksOnTheHintAndThePreviewReachTheWindowBeneath)
{
    showList(100);
    // Another program's window under where hint and preview will stand, above
    // the list and below the overlay that comes next.
    ClickWitnessProcess beneath(QRect(0, 0, 1400, 1000), ClickWitnessProcess::Stacking::overrideRedirect);
    ASSERT_TRUE(beneath.waitUntilShown());
    selectList();
    chooseMode(Mode::manual);
    EditorScrollCaptureSession* scroll = editor->scrollCaptureSession();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return scroll->previewWindow() && scroll->previewWindow()->isVisible(); }, 30000));
    ASSERT_TRUE(scroll->hintWindow()->isVisible());

    // The dimmed overlay around the selection lets clicks through as well.
    const struct {
        const char* place;
        QPoint point;
    } places[] = {
        { "hint", scroll->hintWindow()->geometry().center() },
        { "preview", scroll->previewWindow()->geometry().center() },
        { "overlay", QPoint(60, 900) },
    };
    for (const auto& [place, point] : places) {
        SCOPED_TRACE(place);
        const size_t before = beneath.presses().size();
        clickAt(point);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return beneath.presses().size() > before; }, 30000))
            << "hint " << scroll->hintWindow()->isVisible() << " preview " << scroll->previewWindow()->isVisible()
            << " capturing " << editor->isScrollCapturing();
        EXPECT_EQ(beneath.presses().back(), point);
    }
    EXPECT_TRUE(editor->isScrollCapturing());
}

TEST_F(EditorScrollCaptureX11, ManualCaptureStopsAtTheFrameLimit)
{
    showList(400);
    selectList();
    chooseMode(Mode::manual);
    // The user scrolls a wheel click whenever the preview has grown, or when
    // a second passed without it (a grab taken while the list redrew).
    const std::unique_ptr<SyntheticInput> wheel = SyntheticInputFactory::make();
    EditorScrollCaptureSession* scroll = editor->scrollCaptureSession();
    qint64 seen = 0;
    int clicks = 0;
    while (!editor->isCropping()) {
        TestSupport::waitUntil(
            [&] {
                return editor->isCropping()
                    || (scroll->previewWindow() && !scroll->previewWindow()->image().isNull()
                        && scroll->previewWindow()->image().cacheKey() != seen);
            },
            1000);
        if (editor->isCropping()) {
            break;
        }
        if (scroll->previewWindow()) {
            seen = scroll->previewWindow()->image().cacheKey();
        }
        ASSERT_LT(clicks, 300) << "offset " << list->offset();
        wheel->scrollWheel(listArea.center(), 1);
        ++clicks;
    }
    EXPECT_EQ(toast(), Localizer::string(QStringLiteral("scrollCaptureLimitReached")));
    // The first frame and 99 more, each with new rows.
    EXPECT_GE(scroll->cropView()->croppedImage().pixels.height(), listArea.height() + 99 * 40);
    EXPECT_LT(list->offset(), list->maximumOffset());
}

TEST_F(EditorScrollCaptureX11, ASelectionOfTheScreensHeightKeepsEveryPanelOutOfTheLongScreenshot)
{
    // No room above or below it, and strips too narrow for the hint beside it.
    const QRect tall(150, 6, 3540, 1068);
    showList(100, tall);
    list->scrollToTop();
    selectList(tall);
    chooseMode(Mode::automatic);
    EditorScrollCaptureSession* scroll = editor->scrollCaptureSession();
    ASSERT_NE(scroll->controlWindow(), nullptr);
    EXPECT_FALSE(scroll->controlWindow()->geometry().intersects(tall));
    ASSERT_NE(scroll->hintWindow(), nullptr);
    EXPECT_FALSE(scroll->hintWindow()->isVisible());
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return scroll->previewWindow() && scroll->previewWindow()->isVisible(); }, 30000));
    EXPECT_FALSE(scroll->previewWindow()->geometry().intersects(tall));
    keepScreenshot(QStringLiteral("scroll-capturing-full-height"));

    ASSERT_TRUE(waitForCrop(90000));
    EXPECT_EQ(list->offset(), list->maximumOffset());
    // The last, settled grab joined as well: a screen that stood still is
    // never called incomplete.
    EXPECT_EQ(toast(), Localizer::string(QStringLiteral("cropLongScreenshotHint")));
    // Nothing but the list: compared with the list drawn without us.
    const PointImage image = scroll->cropView()->croppedImage();
    EXPECT_EQ(firstDifferentRow(image.pixels, list->fullRendering()), std::nullopt);
}
