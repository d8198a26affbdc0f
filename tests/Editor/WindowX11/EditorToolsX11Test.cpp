/*
 * Runs the editor's QR code, toolbar and picker features in a real window, with codes generated by
 * qrencode and the clipboard read back by xclip. A test first calls desktop() to paint the host's
 * background and then openEditor(), which passes that background on as the editor's snapshot.
 * Detection finishes later, so tests poll with waitUntil for a toast, a completion or the choice
 * overlay. Global and widget coordinates run y down, while the selection and the code anchors run
 * y up.
 */
#include "Capture/Overlay/SelectionView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Toolbar/HotkeyManagerShortcutNames.h"
#include "Editor/Window/BeautifySubToolbar.h"
#include "Editor/Window/EditWindowController.h"
#include "Editor/Window/EmojiSubToolbar.h"
#include "Editor/Window/MoreOptionsButton.h"
#include "Editor/Window/QRCodeChoiceOverlayView.h"
#include "Platform/BarcodeDetector.h"
#include "Platform/Pasteboard.h"
#include "Platform/QtPasteboard.h"
#include "UI/AdaptiveChrome.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using Item = ToolbarItemID;

// Returns the program's standard output, or an empty string if it cannot start, runs longer than
// ten seconds or exits with an error.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A QR code made by qrencode, at four pixels per module.
QImage qrCode(const QString& text, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("code.png"));
    // All codes share one file name. Without the removal, a failed qrencode run would load the
    // previous code again; this way the image is null.
    QFile::remove(path);
    run(QStringLiteral("qrencode"), { "-o", path, "-s", "4", "-m", "2", text });
    return QImage(path);
}

// Gives an empty string when no toast is shown, so it can be polled before one appears.
QString toast()
{
    return ToastWindow::current() ? ToastWindow::current()->message() : QString();
}

class EditorToolsX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clipboard test reads from another process, which needs a pasteboard backed by the
        // real system clipboard.
        Pasteboard::setGeneral(std::make_unique<QtPasteboard>());
        // Without a frame and placed at the origin, the host's widget coordinates equal the global
        // ones used for the capture rectangle and the screen grabs.
        host.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        host.setGeometry(QRect(0, 0, 1200, 800));
        host.show();
        // A window can be visible before the window system has exposed it, and drawing or grabbing
        // it then would be too early.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return host.isVisible() && host.windowHandle()->isExposed(); }));
    }

    void TearDown() override
    {
        if (editor) {
            editor->tearDown();
        }
        // The current toast is reached through a static function and not owned by the fixture, so
        // one left behind could satisfy the next test's toast() check.
        ToastWindow::dismissForCaptureIfNeeded();
    }

    // A desktop with the codes drawn at their places (global points, y down).
    void desktop(const std::vector<std::pair<QString, QPoint>>& codes)
    {
        QImage image(QSize(1200, 800), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1200, 800);
        gradient.setColorAt(0, QColor(70, 110, 160));
        gradient.setColorAt(1, QColor(190, 140, 110));
        painter.fillRect(image.rect(), gradient);
        // This pale block covers exactly the rectangle that openEditor() captures, so codes placed
        // inside it sit on a plain background.
        painter.fillRect(QRect(240, 180, 560, 380), QColor(250, 250, 250));
        for (const auto& [text, at] : codes) {
            painter.drawImage(at, qrCode(text, dir));
        }
        // Painting has to end before the image is copied into the snapshot.
        painter.end();
        // Pixels and points are both 1200 by 800, a scale of one, so the code positions can be
        // read as either.
        host.setBackgroundSnapshot(PointImage(image, QSizeF(1200, 800)));
    }

    void openEditor()
    {
        const QRectF capture(240, 180, 560, 380);
        EditWindowControllerSetup setup;
        setup.captureRect = capture;
        setup.screen = host.screen();
        // Flips the capture to y up: its bottom edge is 180 + 380 = 560, and 800 - 560 = 240,
        // which gives (240, 240, 560, 380).
        setup.selectionViewRect = QRectF(capture.x(), 800 - capture.bottom(), capture.width(), capture.height());
        setup.selectionRect = setup.selectionViewRect;
        setup.hostSelectionView = &host;
        // Taken from the host, so desktop() has to run before the editor is opened.
        setup.preSnapshot = host.backgroundSnapshot();
        setup.onComplete = [this](std::optional<PointImage> image) { completions.push_back(std::move(image)); };
        setup.onRequestFocusReturn = [this] { ++focusReturns; };
        host.updateSelectionRect(setup.selectionViewRect);
        host.setSelectionLocked(true);
        EditorServices services;
        services.hotkeys = &names;
        services.displayID = [](const QScreen*) { return std::optional<quint32>(1); };
        // The real detector runs here, unlike in ToolsFixture, so the drawn codes have to be
        // decodable.
        services.barcodeDetector = BarcodeDetector::make();
        editor = std::make_unique<EditWindowController>(std::move(setup), services);
        editor->show();
        QCoreApplication::processEvents();
    }

    // Keeps a PNG of the window when VISTEL_SCREENSHOT_DIR names a folder.
    void screenshot(const QString& name)
    {
        host.repaint();
        // Handling one round of events can post further layout or paint events, so several rounds
        // run before the grab.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QApplication::sync();
        const QString folder = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            // Window id 0 grabs from the screen itself, which also catches popovers that are
            // windows of their own.
            host.screen()->grabWindow(0, 0, 0, 1200, 800).save(QDir(folder).filePath(name));
        }
    }

    void setDark(bool dark)
    {
        QPalette palette;
        if (dark) {
            palette.setColor(QPalette::Window, QColor(30, 30, 32));
            palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
            palette.setColor(QPalette::Base, QColor(50, 50, 52));
        }
        // For the light look the palette has no colours set, so the host falls back to the
        // inherited palette and an earlier dark one is dropped.
        host.setPalette(palette);
    }

    QTemporaryDir dir;
    TestSupport::ScopedDefaults defaults;
    HotkeyManagerShortcutNames names;
    // Declared before the editor, so it is destroyed after it; the editor's setup holds a plain
    // pointer to this view.
    SelectionView host;
    std::unique_ptr<EditWindowController> editor;
    std::vector<std::optional<PointImage>> completions;
    int focusReturns = 0;
};

TEST_F(EditorToolsX11Test, OneCodeIsOnTheClipboardForOtherProgramsAndAddressesAreNotOpened)
{
    desktop({ { QStringLiteral("https://example.invalid/qr?x=1"), QPoint(400, 300) } });
    openEditor();
    editor->performToolbarItem(Item::qrCode, false);
    // A completion is the sign that the code was found and handled; the canvas, the toast and the
    // focus count are checked only after it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !completions.empty(); }));
    EXPECT_FALSE(editor->hasCanvas());
    EXPECT_EQ(toast(), Localizer::string(QStringLiteral("qrCodeCopied")));
    EXPECT_EQ(focusReturns, 1);
    // xclip asks us for the text: the event loop must keep running meanwhile.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), { "-o", "-selection", "clipboard" });
    // Waiting with QProcess::waitForFinished would block this thread while xclip waits for its
    // answer. If xclip cannot start, the wait ends at once and the empty output fails the
    // comparison below.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return xclip.state() == QProcess::NotRunning; }));
    EXPECT_EQ(QString::fromUtf8(xclip.readAllStandardOutput()), QStringLiteral("https://example.invalid/qr?x=1"));
}

TEST_F(EditorToolsX11Test, NoCodeSaysSoAndKeepsTheEditor)
{
    desktop({});
    openEditor();
    editor->performToolbarItem(Item::qrCode, false);
    // The toast is the only signal to wait for here, since without a code the editor neither
    // completes nor closes.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return toast() == Localizer::string(QStringLiteral("qrCodeNotFound")); }));
    EXPECT_TRUE(editor->hasCanvas());
    EXPECT_TRUE(completions.empty());
}

TEST_F(EditorToolsX11Test, TwoCodesGetButtonsInReadingOrderAlsoAfterAQuarterTurn)
{
    // One in the capture's top-left corner, one lower right.
    desktop({ { QStringLiteral("corner"), QPoint(240, 180) }, { QStringLiteral("lower right"), QPoint(600, 420) } });
    openEditor();
    editor->performToolbarItem(Item::qrCode, false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->qrCodeOverlayView() != nullptr; }));
    const auto* overlay = editor->qrCodeOverlayView();
    // The size is asserted before indexing, because the lines below read entries 0 and 1 directly.
    ASSERT_EQ(overlay->choiceButtons().size(), 2u);
    EXPECT_EQ(overlay->choices()[0].payload, QStringLiteral("corner"));
    EXPECT_EQ(overlay->choices()[1].payload, QStringLiteral("lower right"));
    // Not mirrored: the corner code's anchor is at the selection's top left (y up).
    const QRectF selection = editor->selectionViewRect();
    const QRectF corner = overlay->choices()[0].anchorRect;
    // qrencode leaves a margin of 2 modules at 4 pixels each, so the code itself may begin 8
    // points inside the drawn image. A tolerance of 12 covers that with 4 points to spare.
    EXPECT_NEAR(corner.x(), selection.x(), 12);
    // With y up, the top edge is y plus height.
    EXPECT_NEAR(corner.y() + corner.height(), selection.y() + selection.height(), 12);
    // Its button sits on it, pulled in to keep 36 points from the host's edges.
    const QRect button = overlay->choiceButtons()[0]->geometry();
    // The anchor is in y-up view coordinates and the button's geometry in y-down widget
    // coordinates, so the centre is converted before the two are compared.
    EXPECT_TRUE(button.contains(YUpGeometry::viewToWidget(corner.center(), host.height()).toPoint()));
    setDark(false);
    screenshot(QStringLiteral("editor-qr-choices-light.png"));
    setDark(true);
    screenshot(QStringLiteral("editor-qr-choices-dark.png"));
    setDark(false);

    editor->rotateImage(false);
    editor->performToolbarItem(Item::qrCode, false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->qrCodeOverlayView() != nullptr; }));
    // Fetched again, since the earlier pointer belongs to the overlay of the detection before the
    // turn.
    overlay = editor->qrCodeOverlayView();
    ASSERT_EQ(overlay->choices().size(), 2u);
    // Turned left, the capture's top-left corner is the bottom-left one.
    const QRectF turned = editor->selectionViewRect();
    // Looked up by payload because the turn can change the reading order: the corner code moves to
    // the bottom left and the other one to the upper right, so the corner code may now come
    // second.
    const QRectF moved = overlay->choices()[0].payload == QStringLiteral("corner") ? overlay->choices()[0].anchorRect
                                                                                   : overlay->choices()[1].anchorRect;
    EXPECT_NEAR(moved.x(), turned.x(), 12);
    // The smaller y is the bottom edge here, so the plain y values are compared, without the
    // heights used before the turn.
    EXPECT_NEAR(moved.y(), turned.y(), 12);
    screenshot(QStringLiteral("editor-qr-choices-turned.png"));
    for (const auto* choice : overlay->choiceButtons()) {
        // The centre is converted to y up so that its distance from the left and bottom edges can
        // be read directly from x and y.
        const QPointF centre = YUpGeometry::widgetToView(QRectF(choice->geometry()).center(), host.height());
        EXPECT_GE(centre.x(), 36);
        EXPECT_GE(centre.y(), 36);
    }
}

// Walks through the tools once per look with the same editor, so each pass has to leave the editor
// as the next one expects it. The images are for viewing by eye; the assertions cover that the
// bars and popovers exist and that the emoji picker follows the look.
TEST_F(EditorToolsX11Test, BarsAndPickersInLightAndDark)
{
    desktop({});
    openEditor();
    struct Shot {
        Item item;
        const char* name;
    };
    const Shot shots[] = {
        { Item::pen, "pen" },
        { Item::arrow, "arrow" },
        { Item::rectangle, "rectangle" },
        { Item::text, "text" },
        { Item::mosaic, "mosaic" },
        { Item::spotlight, "spotlight" },
        { Item::emoji, "emoji" },
        { Item::rotate, "rotate" },
    };
    for (const bool dark : { false, true }) {
        // The palette is changed while the editor is open, so the bars and popovers have to take
        // the new look from the host.
        setDark(dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const Shot& shot : shots) {
            editor->performToolbarItem(shot.item, false);
            ASSERT_NE(editor->subToolbarView(), nullptr) << shot.name;
            screenshot(QStringLiteral("editor-bar-%1-%2.png").arg(QLatin1String(shot.name), look));
        }
        // The loop above ends on rotate, so emoji is selected again to make its bar the current
        // sub-toolbar, which the cast below relies on.
        editor->performToolbarItem(Item::emoji, false);
        auto* emoji = qobject_cast<EmojiSubToolbar*>(editor->subToolbarView());
        editor->showEmojiPicker(emoji->moreButton(), emoji);
        ASSERT_NE(editor->emojiPopover(), nullptr);
        EXPECT_EQ(AdaptiveChrome::isDark(editor->emojiPopover()->palette()), dark);
        screenshot(QStringLiteral("editor-emoji-picker-%1.png").arg(look));
        editor->emojiPopover()->close();
        // Lets the close take effect before the next bar is opened and photographed.
        QCoreApplication::processEvents();

        editor->performToolbarItem(Item::beautify, false);
        ASSERT_NE(editor->beautifySubToolbarView(), nullptr);
        // Selecting the pen while beautify is on shows that the beautify bar stays available
        // beside another tool, and the picker below is opened from it.
        editor->performToolbarItem(Item::pen, false);
        screenshot(QStringLiteral("editor-beautify-%1.png").arg(look));
        BeautifySubToolbar* bar = editor->beautifySubToolbarView();
        editor->showBeautifyPresetPicker(bar->moreButton(), bar);
        ASSERT_NE(editor->beautifyPresetPopover(), nullptr);
        screenshot(QStringLiteral("editor-beautify-picker-%1.png").arg(look));
        editor->beautifyPresetPopover()->close();
        QCoreApplication::processEvents();
        // Pairs with the beautify press above, so that the dark pass begins from the same state as
        // the light one.
        editor->performToolbarItem(Item::beautify, false);
    }
    EXPECT_TRUE(editor->hasCanvas());
}

} // namespace
