#include "History/Panel/QtHistoryPanelPointer.h"
#include "History/Preview/HistoryPreviewImageView.h"
#include "History/Preview/HistoryPreviewPanel.h"
#include "History/Preview/HistoryPreviewVideoView.h"
#include "History/Preview/HistoryPreviewWindowController.h"
#include "History/Preview/TextQRCodeWindowController.h"
#include "Recording/Engine/VideoAssetMetadata.h"
#include "Platform/CancellationToken.h"
#include "Platform/GlobalInputMonitor.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "Platform/Pasteboard.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "Translation/Panel/OCRPreviewView.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "UI/WindowFrame.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"
#include "UI/X11/X11WindowHints.h"
#include "support/ForeignLeaksIgnored.h"
#include "support/TestSupport.h"
#include "support/historypanel/HistoryPanelTestStore.h"
#include "support/historypanel/QRCodeReading.h"
#include "support/x11/ScreenshotAppearance.h"
#include "support/x11/X11DesktopTest.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Blocks until the program ends, without running this program's event loop, so the effects of the
// input it sent still have to be waited for afterwards. A failed assertion returns from this
// helper and is recorded, but does not end the calling test.
void run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
}

// The preview under openbox on the private Xvfb, driven through XTest and read
// back from the root window as a screenshot tool would.
class HistoryPreviewX11Test : public TestSupport::X11DesktopTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        // An assertion or skip in the base class returns from the base SetUp alone, so it has to
        // be checked here before anything uses the server.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(startWindowManager());
        backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
        desktopInput = GlobalInputMonitorFactory::make();
        pointer = std::make_unique<QtHistoryPanelPointer>(desktopInput.get());
        previous = QApplication::palette();
        QApplication::setPalette(TestSupport::screenshotPalette(GetParam()));
        // Parks the mouse pointer near the bottom left corner, clear of the frames the tests
        // expect, so that hovering does not alter a screenshot.
        run("xdotool", { "mousemove", "5", "1070" });
    }
    void TearDown() override
    {
        // The controller goes first, since its services hold lambdas that write into this fixture.
        // Panels it opened are separate windows and are closed by themselves.
        controller.reset();
        if (OCRTranslatePanel* panel = OCRTranslatePanel::current()) {
            panel->dismiss();
        }
        if (TextQRCodeWindowController* qr = TextQRCodeWindowController::current()) {
            qr->close();
        }
        // Windows closed above may still wait for deferred deletion. They have to be deleted while
        // the X server is running, so this comes before the base TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // TearDown also runs after a skipped SetUp, when there may be no server and no saved
        // palette to put back.
        if (server) {
            QApplication::setPalette(previous);
        }
        X11DesktopTest::TearDown();
    }

    // Starts from the standard services and replaces the parts that would reach outside the test.
    // The lambdas capture the fixture, so recognisesWithoutLines is read when recognition runs,
    // not when the services are built.
    HistoryPreviewServices services()
    {
        HistoryPreviewServices s = HistoryPreviewServices::standard(env.store(), pointer.get(), desktopInput.get());
        s.pasteboard = &env.pasteboard;
        s.toast = [this](const QString& key, double) { toasts.push_back(key); };
        s.recognizeText = [this](const PointImage&, const CancellationToken&) {
            if (recognisesWithoutLines) {
                return OCRResult(QStringLiteral("Quarterly numbers"), {}, OCRProviderKind::apple);
            }
            RecognizedTextLine first;
            first.text = QStringLiteral("Quarterly numbers");
            // Boxes are fractions of the picture with y measured from the bottom. On the 1200 x
            // 700 poster this one starts at x 120, and its top edge is at 1 - 0.81 = 0.19 of the
            // height, about 133 pixels down, where addPoster draws the first line.
            first.boundingBox = QRectF(0.1, 0.64, 0.71, 0.17);
            RecognizedTextLine second;
            second.text = QStringLiteral("ship on Friday");
            second.boundingBox = QRectF(0.1, 0.34, 0.52, 0.17);
            return OCRResult(
                QStringLiteral("Quarterly numbers\nship on Friday"), { first, second }, OCRProviderKind::apple);
        };
        s.presentQRCode = [this](const QString& text, QScreen*) { qrTexts.push_back(text); };
        return s;
    }

    enum class Keys { fromTheServer, notNeeded };
    // Opens on the newest entry of the kind, or on the named one.
    HistoryPreviewWindowController& open(
        HistoryEntryKind::Type type, Keys keys = Keys::fromTheServer, const QString& fileName = {})
    {
        // Collects the entries of one kind, so browsing stays within that kind. At least one must
        // exist, because entries[start] is read below. A name that matches nothing leaves start at
        // 0, so a caller that needs a certain file checks the name afterwards.
        std::vector<HistoryEntry> entries;
        size_t start = 0;
        for (const HistoryEntry& entry : env.store().displayEntries()) {
            if (entry.kind.type == type) {
                if (entry.fileURL.fileName() == fileName) {
                    start = entries.size();
                }
                entries.push_back(entry);
            }
        }
        // The new controller is built before the assignment destroys the old one, so tests that
        // open twice close the first preview beforehand. References returned by an earlier call
        // end here.
        controller = std::make_unique<HistoryPreviewWindowController>(
            entries, entries[start], [](const HistoryEntry&) {}, services());
        controller->show(QGuiApplication::primaryScreen());
        if (keys == Keys::notNeeded) {
            EXPECT_TRUE(TestSupport::waitUntil([&] { return controller->window()->isVisible(); }));
            return *controller;
        }
        // Keys go where the server has its focus.
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                // Both sides must agree: the server sends xdotool's keys to its focus window, and
                // Qt passes them on to the window it believes has the focus.
                return X11WindowHints::inputFocusWindow() == quint32(controller->window()->winId())
                    && QGuiApplication::focusWindow() == controller->window()->windowHandle();
            },
            10000));
        return *controller;
    }

    // The window as the screen shows it, once drawn (more than one colour)
    // and no longer changing.
    QImage settledGrab(const QWidget& window)
    {
        QImage previousGrab;
        QImage current;
        TestSupport::waitUntil(
            [&] {
                previousGrab = current;
                // The condition never holds, so this is a pause of 100 ms between two grabs. The
                // first grab is compared with a null image, so at least two are needed to settle.
                TestSupport::waitUntil([] { return false; }, 100);
                current = backend->grabRoot(WindowFrame::onScreen(window)).convertToFormat(QImage::Format_RGB32);
                return !current.isNull() && current == previousGrab && isDrawn(current);
            },
            kScreenMs);
        // If the window never settles, the last grab is returned as it is, without failing the
        // test.
        return current;
    }

    // Compares every 16th pixel in both directions with the top left one, so detail that falls
    // between the samples goes unseen. The image must not be null, which settledGrab tests first.
    static bool isDrawn(const QImage& image)
    {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); y += 16) {
            for (int x = 0; x < image.width(); x += 16) {
                if (image.pixel(x, y) != first) {
                    return true;
                }
            }
        }
        return false;
    }

    enum class Shot { window, screen };
    // Waits for the window to settle even when no screenshot folder is set, so a test takes the
    // same path with and without saved pictures. A screen shot is grabbed anew after that wait.
    void keep(const QWidget& window, const QString& name, Shot shot = Shot::window)
    {
        QImage image = settledGrab(window);
        if (const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
            if (shot == Shot::screen) {
                image = backend->grabRoot(QGuiApplication::primaryScreen()->geometry());
            }
            image.save(QDir(dir).filePath(name + (GetParam() ? "-dark.png" : "-light.png")));
        }
    }

    // Where the window is as the server has it after the window manager had
    // its say, in root coordinates.
    QRect serverFrame(const QWidget& window) const
    {
        xcb_connection_t* c = server->connection();
        const auto id = xcb_window_t(window.winId());
        // The geometry reply gives a position relative to the parent, which may be the window
        // manager's frame. So only the size is taken from it, and the window's own origin (0, 0)
        // is translated to the root for the position.
        TestSupport::XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
        TestSupport::XcbReply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, server->root(), 0, 0), nullptr));
        // A failed reply gives a null rectangle, which matches none of the expected frames, so
        // reachesFrame keeps trying until its time is up.
        if (!geometry || !origin) {
            return {};
        }
        return { origin->dst_x, origin->dst_y, geometry->width, geometry->height };
    }

    bool reachesFrame(const QWidget& window, const QRect& expected)
    {
        return TestSupport::waitUntil([&] { return serverFrame(window) == expected; }, kScreenMs);
    }

    QString addPoster()
    {
        QImage image(1200, 700, QImage::Format_RGB32);
        image.fill(QColor(246, 244, 238));
        QPainter painter(&image);
        painter.setPen(QColor(30, 30, 30));
        QFont font = painter.font();
        font.setPixelSize(90);
        painter.setFont(font);
        painter.drawText(QRect(120, 120, 1000, 160), Qt::AlignLeft, QStringLiteral("Quarterly numbers"));
        painter.drawText(QRect(120, 330, 1000, 160), Qt::AlignLeft, QStringLiteral("ship on Friday"));
        painter.end();
        const QString path = env.historyDir + "/poster.png";
        image.save(path);
        return path;
    }

    TestSupport::ScopedDefaults defaults;
    std::shared_ptr<X11CaptureBackend> backend;
    // Members are destroyed in reverse order, and this one is followed by its users: the pointer
    // holds its raw address, and the controller is given both. Keep users below what they use.
    std::unique_ptr<GlobalInputMonitor> desktopInput;
    std::unique_ptr<QtHistoryPanelPointer> pointer;
    QPalette previous;
    HistoryPanelTestStore env;
    std::unique_ptr<HistoryPreviewWindowController> controller;
    std::vector<QString> qrTexts;
    std::vector<QString> toasts;
    // Text without line positions goes to the recognition panel.
    bool recognisesWithoutLines = false;
};

} // namespace

TEST_P(HistoryPreviewX11Test, KeysByPositionUnderAnotherLayout)
{
    env.addText("bonjour", 10);
    auto& preview = open(HistoryEntryKind::Type::text);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return preview.isTextLoaded(); }));
    // AZERTY: the key at the Q position types "a". The server tells the
    // program of the new layout before it delivers the key.
    run("setxkbmap", { "fr" });
    // xdotool looks up the key that types "a" in the current layout, so this has to come after the
    // switch to French.
    run("xdotool", { "key", "a" });
    // The outcome is not asserted until the layout is back to "us", since a failed assertion would
    // return and leave French set.
    TestSupport::waitUntil([&] { return !qrTexts.empty(); }, kScreenMs);
    run("setxkbmap", { "us" });
    ASSERT_EQ(qrTexts.size(), 1u);
    EXPECT_EQ(qrTexts.front(), "bonjour");
    EXPECT_TRUE(preview.isClosed());
}

TEST_P(HistoryPreviewX11Test, ImageTextAndOverlayAsTheUserSeesThem)
{
    addPoster();
    env.addText("Shopping list\n- coffee\n- oat milk\n- batteries (AA)", 10);
    auto& image = open(HistoryEntryKind::Type::image, Keys::notNeeded);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return image.imageView() && image.ocrButton()->isEnabled(); }));
    keep(*image.window(), "preview-image");
    image.recognizeCurrent();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return image.ocrPreviewView() != nullptr; }));
    keep(*image.window(), "preview-overlay");
    // The image preview must be closed before the text preview takes its place in the fixture.
    image.close();
    ASSERT_TRUE(image.isClosed());

    // Keys from the server are the other tests' part; here only the look counts.
    auto& text = open(HistoryEntryKind::Type::text, Keys::notNeeded);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return text.isTextLoaded(); }));
    text.editCurrent();
    text.textView()->insertPlainText(QStringLiteral(" and tea"));
    keep(*text.window(), "preview-text-editing");
    text.close();
    ASSERT_TRUE(text.isClosed());
}

TEST_P(HistoryPreviewX11Test, ARealDragOverTwoRecognisedLinesCopiesBoth)
{
    addPoster();
    auto& preview = open(HistoryEntryKind::Type::image, Keys::notNeeded);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return preview.ocrButton()->isEnabled(); }));
    preview.recognizeCurrent();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return preview.ocrPreviewView() != nullptr; }));
    OCRLineSelectionOverlayView* overlay = preview.ocrPreviewView()->lineOverlay();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return overlay->isVisible() && !overlay->lines().isEmpty(); }));
    // The drag is computed from the overlay's place on the screen, so the window has to stop
    // moving and resizing first.
    settledGrab(*preview.window());

    // From the start of the first line to the end of the second, on screen.
    const QRectF image = overlay->fittedImageRect();
    // Takes a point in the recogniser's fractions, with y upwards, through the fitted picture to
    // the view, then flips it for the widget and maps it to the screen as xdotool arguments.
    const auto onScreen = [&](QPointF unit) {
        const QPointF view(image.x() + unit.x() * image.width(), image.y() + unit.y() * image.height());
        const QPoint global = overlay->mapToGlobal(YUpGeometry::viewToWidget(view, overlay->height()).toPoint());
        return QStringList { QString::number(global.x()), QString::number(global.y()) };
    };
    // (0.12, 0.72) lies in the first line's box, which spans y 0.64 to 0.81. The drag ends at
    // (0.5, 0.42), inside the second box, which spans y 0.34 to 0.51.
    run("xdotool", QStringList { "mousemove" } + onScreen({ 0.12, 0.72 }));
    run("xdotool", { "mousedown", "1" });
    // Several moves with the button held make this a drag; a single jump would give the overlay
    // one position to work with.
    for (const double x : { 0.2, 0.35, 0.5 }) {
        run("xdotool", QStringList { "mousemove" } + onScreen({ x, 0.42 }));
    }
    run("xdotool", { "mouseup", "1" });
    // The toast is the sign that the copy has been made, so selection and clipboard are read after
    // it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts, std::vector<QString> { Localizer::string(QStringLiteral("ocrCopied")) });
    EXPECT_EQ(overlay->selectedLineIndices(), (QList<int> { 0, 1 }));
    EXPECT_EQ(Pasteboard::general().string(), QStringLiteral("Quarterly numbers\nship on Friday"));
}

TEST_P(HistoryPreviewX11Test, TheRecognitionPanelItOpensClosesOnAClickInAnotherProgram)
{
    const QRect elsewhere(200, 700, 300, 200);
    server->createWindow(elsewhere, 0x3366aa, TestSupport::X11TestServer::WindowOptions { true, false, true });
    addPoster();
    recognisesWithoutLines = true;
    auto& preview = open(HistoryEntryKind::Type::image, Keys::notNeeded);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return preview.ocrButton()->isEnabled(); }));
    preview.recognizeCurrent();
    // Guarded, because dismissing the panel may delete it. The last check accepts either a deleted
    // panel or a hidden one.
    QPointer<OCRTranslatePanel> panel;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        panel = OCRTranslatePanel::current();
        return panel && panel->isOCRReady() && panel->windowHandle() && panel->windowHandle()->isExposed();
    }));
    EXPECT_EQ(panel->recognizedText(), QStringLiteral("Quarterly numbers"));
    // The click lands on another client's window, so Qt gets no mouse event for it and the panel
    // has to learn of the press another way. Waiting for the panel to be exposed first makes sure
    // it was really open.
    run("xdotool",
        { "mousemove", QString::number(elsewhere.center().x()), QString::number(elsewhere.center().y()), "click",
            "1" });
    EXPECT_TRUE(TestSupport::waitUntil([] { return OCRTranslatePanel::current() == nullptr; }, kScreenMs));
    EXPECT_TRUE(!panel || !panel->isVisible());
}

TEST_P(HistoryPreviewX11Test, ATurnedRecordingSizesUprightAndPlays)
{
    const QString path = env.historyDir + "/turned.mp4";
    // The turn is written when the stream is copied, as a phone's recording carries it.
    const QString upright = env.historyDir + "/../upright.mp4";
    // The upright source lies outside the history folder, so the store does not list it as a
    // second recording.
    run("ffmpeg",
        { "-v", "error", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=10", "-t", "2", "-c:v", "libx264",
            "-pix_fmt", "yuv420p", upright });
    run("ffmpeg", { "-v", "error", "-i", upright, "-c", "copy", "-metadata:s:v:0", "rotate=90", path });
    const std::optional<VideoTrackInfo> track = services().videoTrack(path);
    ASSERT_TRUE(track);
    // The stream is copied, not encoded again, so its frames are still stored as 1920 x 1080. The
    // quarter turn in the metadata swaps the sides.
    EXPECT_EQ(VideoAssetMetadata::pixelSize(*track), QSizeF(1080, 1920));
    const TestSupport::ForeignLeaksIgnored playback;
    auto& preview = open(HistoryEntryKind::Type::video);
    // The window manager answers the resize a moment later.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return !preview.hasPendingSizing() && preview.window()->height() > preview.window()->width();
    })) << preview.window()->width()
        << " x " << preview.window()->height();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !preview.videoView()->currentFrame().isNull(); }));
    // The decoded frame must be turned as well; a window of the right shape does not prove that.
    EXPECT_GT(preview.videoView()->currentFrame().height(), preview.videoView()->currentFrame().width());
    keep(*preview.window(), "preview-recording");
}

TEST_P(HistoryPreviewX11Test, TheQRWindowReadsBackAndClosesOnOutsideClicks)
{
    // The dash and the accented letter take more than one byte in UTF-8, so this also checks that
    // the encoding survives the way to the screen and back.
    const QString text = QStringLiteral("https://example.org/notes?id=42 \u2014 caf\u00e9");
    TextQRCodeWindowController::present(text, QGuiApplication::primaryScreen(), pointer.get());
    TextQRCodeWindowController* qr = TextQRCodeWindowController::current();
    ASSERT_NE(qr, nullptr);
    // Read back from the screen as a phone would, once the window is drawn.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return qr->window()->isVisible() && readQRCode(settledGrab(*qr->window())) == text.toStdString(); },
        kScreenMs));
    keep(*qr->window(), "qr-window");

    // Presses reach this watcher after the window's own.
    int presses = 0;
    const auto watch = pointer->monitorPresses([&](HistoryPanelPointer::Button, QPointF) { ++presses; });
    const QPoint inside = qr->codeView()->mapToGlobal(QPoint(10, 10));
    run("xdotool", { "mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1" });
    // That nothing closes can be judged only after the press has arrived. Once this later watcher
    // has counted it, the window has had its turn.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return presses == 1; }, kScreenMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(TextQRCodeWindowController::current(), qr) << "a click on the window keeps it";
    const QRect frame = qr->window()->geometry();
    // 60 pixels right of the frame at mid height is clearly outside, and this press must close the
    // window.
    run("xdotool",
        { "mousemove", QString::number(frame.right() + 60), QString::number(frame.center().y()), "click", "1" });
    EXPECT_TRUE(TestSupport::waitUntil([] { return TextQRCodeWindowController::current() == nullptr; }, kScreenMs));
}

TEST_P(HistoryPreviewX11Test, PicturesOpenAtTheirOwnSizeCentredOnTheScreen)
{
    // The expected frames below are worked out for this exact screen with no space reserved by
    // panels, so another size stops the test here.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 3840, 1080));
    // The room on this screen: 307 points off each side and 32 off the top
    // and the bottom, leaving 3226 x 984 points of picture below the 32-point
    // title row; the picture keeps its size when it fits, shrinks to fit
    // otherwise, and is shown at least 360 x 220. The centre is (1920, 540).
    const struct {
        const char* name;
        QSize pixels;
        // The frame includes the title row. A 500 x 200 picture keeps its width, its height is
        // raised to 220 and the row makes it 252; centred, it starts at 1920 - 250 = 1670 and 540
        // - 126 = 414.
        QRect frame;
        const char* screenshot;
    } rows[] = {
        // A name far wider than the room the title row leaves it.
        { "quarterly-numbers-for-the-board-meeting-on-friday.png", { 500, 200 }, { 1670, 414, 500, 252 },
            "preview-size-wide" },
        // 4000 x 1000 times 3226 / 4000.
        { "panorama.png", { 4000, 1000 }, { 307, 121, 3226, 838 }, nullptr },
        // 400 x 2000 times 984 / 2000 is 196 wide: raised to 360.
        { "tall.png", { 400, 2000 }, { 1740, 32, 360, 1016 }, "preview-size-tall" },
        { "tiny.png", { 100, 50 }, { 1740, 414, 360, 252 }, "preview-size-tiny" },
        { "small.gif", { 120, 80 }, { 1740, 414, 360, 252 }, nullptr },
    };
    int age = 10;
    for (const auto& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        if (name.endsWith(".gif")) {
            run("ffmpeg",
                { "-v", "error", "-f", "lavfi", "-i",
                    QStringLiteral("testsrc=size=%1x%2:rate=5").arg(row.pixels.width()).arg(row.pixels.height()), "-t",
                    "1", env.historyDir + "/" + name });
        } else {
            // The age grows with each call, giving 20, 30 and so on, so no two of these pictures
            // share one.
            env.addImage(name, row.pixels, age += 10);
        }
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        auto& preview = open(HistoryEntryKind::Type::image, Keys::notNeeded, name);
        // An unmatched name would open the first image instead, and its frame would then be
        // compared with the wrong row.
        ASSERT_EQ(preview.filenameText(), name);
        const QRect frame = serverFrame(*preview.window());
        EXPECT_TRUE(reachesFrame(*preview.window(), row.frame))
            << "at " << frame.x() << ", " << frame.y() << " sized " << frame.width() << " x " << frame.height();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return preview.imageView()->hasImage(); }));
        if (row.screenshot) {
            keep(*preview.window(), QString::fromLatin1(row.screenshot), Shot::screen);
        }
        preview.close();
    }
}

TEST_P(HistoryPreviewX11Test, BrowsingGrowsAndShrinksTheWindowAboutTheCentre)
{
    // The tall picture is the newer one, so the preview opens on it and the Right key leads to the
    // older, wide one.
    env.addImage("wide.png", { 500, 200 }, 20);
    env.addImage("tall.png", { 400, 2000 }, 10);
    auto& preview = open(HistoryEntryKind::Type::image);
    const QRect tall(1740, 32, 360, 1016);
    const QRect wide(1670, 414, 500, 252);
    ASSERT_TRUE(reachesFrame(*preview.window(), tall));

    // Every size the server gives the window, as the window manager sets it.
    xcb_connection_t* c = server->connection();
    // Event masks are kept per client, so selecting on the test's own connection leaves Qt's
    // selection for the same window untouched. The sync makes sure the server has taken the mask
    // before the key starts the resize.
    const auto id = xcb_window_t(preview.window()->winId());
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    server->sync();
    run("xdotool", { "key", "Right" });
    ASSERT_TRUE(reachesFrame(*preview.window(), wide));
    EXPECT_EQ(preview.filenameText(), "wide.png");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !preview.isAnimatingFrame(); }));
    // A round trip to the server brings in every event sent before it, so the polling loop below
    // can stop at the first empty answer without missing a step.
    server->sync();

    std::vector<QSize> sizes;
    std::vector<QRect> placed;
    while (TestSupport::XcbReply<xcb_generic_event_t> event { xcb_poll_for_event(c) }) {
        // The top bit marks an event sent by another client, so it is masked off before the types
        // are compared.
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) {
            continue;
        }
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
        if (configure->window != id) {
            continue;
        }
        // Sizes count from both kinds of notice. Positions are taken from the sent ones alone,
        // since the server's own notices give a place relative to the parent window.
        sizes.emplace_back(configure->width, configure->height);
        // The window manager's own notices give the place on the screen.
        if (event->response_type & 0x80) {
            placed.emplace_back(configure->x, configure->y, configure->width, configure->height);
        }
    }
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), wide.size());
    int between = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QSize size = sizes[i];
        // Adds one for each size strictly between the two ends: wider than 360 but narrower than
        // 500, and lower than 1016 but higher than 252.
        between += size.width() > tall.width() && size.width() < wide.width() && size.height() < tall.height()
            && size.height() > wide.height();
        // Width may only grow and height only shrink from step to step. Equal neighbours are
        // allowed, because one size can be reported more than once.
        if (i > 0) {
            EXPECT_GE(size.width(), sizes[i - 1].width()) << "step " << i;
            EXPECT_LE(size.height(), sizes[i - 1].height()) << "step " << i;
        }
    }
    EXPECT_GE(between, 2) << "the window jumped instead of going through sizes in between";
    for (const QRect& frame : placed) {
        // Both end frames have their centre at (1919, 539) in QRect's whole numbers. Sizes in
        // between may round differently, so an offset of 2 pixels in total is accepted.
        EXPECT_LE((frame.center() - wide.center()).manhattanLength(), 2)
            << frame.x() << ", " << frame.y() << " sized " << frame.width() << " x " << frame.height();
    }
}

// The parameter is true for the dark palette, and the suffix given here matches the one keep puts
// on its file names.
INSTANTIATE_TEST_SUITE_P(Appearances, HistoryPreviewX11Test, ::testing::Values(false, true),
    [](const auto& instance) { return instance.param ? "dark" : "light"; });
