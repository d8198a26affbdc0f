#include "Clipboard/PasteboardFileURLs.h"
#include "Pins/PinContentView.h"
#include "Pins/PinImageDragPayload.h"
#include "Pins/PinLauncher.h"
#include "Pins/PinToolbarDragButton.h"
#include "Pins/PinToolbarView.h"
#include "Pins/PinWindow.h"
#include "Pins/PinWindowManager.h"
#include "Pins/TextPinContentView.h"
#include "Pins/TextPinDisplayTextView.h"
#include "Pins/TextPinLayout.h"
#include "Platform/Pasteboard.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"
#include "support/ClipboardTestImages.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <cmath>

using namespace ClipboardTestImages;

namespace {

constexpr quint32 backdrop = 0x3366cc;

QRgb rgb(quint32 colour)
{
    return 0xff000000u | colour;
}

// Runs an X client program to its end while our event loop keeps serving the
// clipboard and drags it may ask us for.
QByteArray runClient(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        return {};
    }
    TestSupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
    return process.readAllStandardOutput();
}

void xdotool(const QStringList& arguments)
{
    runClient(QStringLiteral("xdotool"), arguments);
}

// Pins on the private Xvfb under openbox, over an ordinary window of
// another client, read back through the root window as a screenshot tool would.
class PinsOnTheDesktop : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ordinary = server->createWindow(QRect(1000, 100, 1800, 900), backdrop);
        ASSERT_TRUE(startWindowManager());
        backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
        PinHandOffs& handOffs = PinWindowManager::shared().handOffs();
        saved = handOffs;
        handOffs.addToHistory = [](const PointImage&) {};
        xdotool({ "mousemove", "10", "1070" });
    }
    void TearDown() override
    {
        for (PinWindow* window : PinWindowManager::shared().windows()) {
            window->closePin();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ToastWindow::dismissForCaptureIfNeeded();
        if (server) {
            PinWindowManager::shared().handOffs() = saved;
            QApplication::setPalette(QApplication::style()->standardPalette());
        }
        X11DesktopTest::TearDown();
    }

    QImage grab(const QRect& rootRect) const
    {
        return backend->grabRoot(rootRect).convertToFormat(QImage::Format_RGB32);
    }

    // Waits until the screen no longer changes over the window and shows it.
    QImage settledGrab(const QWidget& window, int margin = 0, std::optional<QPoint> probe = std::nullopt) const
    {
        QImage previous;
        QImage current;
        const QRect rect = window.geometry().adjusted(-margin, -margin, margin, margin);
        TestSupport::waitUntil(
            [&] {
                previous = current;
                TestSupport::waitUntil([] { return false; }, 80);
                current = grab(rect);
                const QPoint at = probe.value_or(QPoint(current.width() / 2, current.height() / 2));
                return window.isVisible() && current == previous && current.pixel(at) != rgb(backdrop);
            },
            kScreenMs);
        return current;
    }

    void keepScreenshot(const QWidget& window, const QString& name, int margin = 24) const
    {
        if (const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
            settledGrab(window, margin).save(QDir(dir).filePath(name + QStringLiteral(".png")));
        }
    }

    // An image pin of one colour at a window origin, shown on the screen.
    PinContentView* pinnedPicture(QSize size, QColor colour, QPointF origin) const
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        PinWindow* window
            = PinLauncher::makeWindow(PointImage::fromPixels(picture), QSizeF(size), origin, std::nullopt, false);
        settledGrab(*window);
        return qobject_cast<PinContentView*>(window->contentView());
    }

    // Centre of a widget in root coordinates, for xdotool.
    static QStringList at(const QWidget& widget, QPointF local)
    {
        const QPoint global = widget.mapToGlobal(local).toPoint();
        return { QString::number(global.x()), QString::number(global.y()) };
    }

    std::shared_ptr<X11CaptureBackend> backend;
    xcb_window_t ordinary = 0;
    PinHandOffs saved;
    QTemporaryDir dir;
};

PinContentView* imageContent(PinWindow* window)
{
    return qobject_cast<PinContentView*>(window->contentView());
}

} // namespace

TEST_F(PinsOnTheDesktop, ClipboardImageFilesAndTextArePinnedFramelessAboveOtherWindows)
{
    QImage picture(400, 300, QImage::Format_ARGB32);
    picture.fill(QColor(220, 40, 40));
    ASSERT_TRUE(Pasteboard::general().write({ { PasteboardType::png, encoded(picture, "PNG") } }));
    ASSERT_TRUE(PinLauncher::pinClipboardImageIfAvailable());
    ASSERT_TRUE(TestSupport::waitUntil([] {
        return ToastWindow::current()
            && ToastWindow::current()->message() == Localizer::string(QStringLiteral("pinFromClipboardHint"));
    }));
    PinWindow* image = PinWindowManager::shared().windows().back();
    const QImage shown = settledGrab(*image, 1, QPoint(21, 21));
    // Above the ordinary window, and without a frame: one pixel outside is that window.
    // (The toast sits in the middle of the screen, over the middle of the pin.)
    EXPECT_EQ(shown.pixel(21, 21), qRgb(220, 40, 40));
    EXPECT_EQ(shown.pixel(0, 21), rgb(backdrop));
    EXPECT_EQ(image->geometry().size(), QSize(400, 300));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(image->geometry().center(), screen.center());
    // Apart from the pins that follow, for the screenshots.
    image->move(1100, 150);
    xdotool(QStringList { "mousemove" } + at(*image, QPointF(300, 200)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return imageContent(image)->isToolbarVisible(); }));
    keepScreenshot(*image, QStringLiteral("pin-image-light"));

    // Image files on the clipboard stand for the selection: one pin each, in a cascade.
    QList<QUrl> files;
    for (int i = 0; i < 3; ++i) {
        QImage file(120, 90, QImage::Format_RGB32);
        file.fill(QColor::fromHsv(i * 100, 200, 220));
        const QString path = dir.filePath(QStringLiteral("file%1.png").arg(i));
        ASSERT_TRUE(file.save(path));
        files << QUrl::fromLocalFile(path);
    }
    ASSERT_TRUE(Pasteboard::general().write(PasteboardFileURLs::contentFor(files)));
    ASSERT_TRUE(PinLauncher::pinSelectedImagesIfAvailable());
    ASSERT_TRUE(TestSupport::waitUntil([] {
        return ToastWindow::current()
            && ToastWindow::current()->message() == Localizer::string(QStringLiteral("pinFromFinderHint"));
    }));
    const auto windows = PinWindowManager::shared().windows();
    ASSERT_EQ(windows.size(), 4u);
    // The pins came from an event of the loop that now also delivers the
    // window manager's passing reports of where a new window sits: wait for
    // the cascade to settle.
    const auto step = [&](size_t i) { return windows[i]->geometry().topLeft() - windows[i - 1]->geometry().topLeft(); };
    EXPECT_TRUE(TestSupport::waitUntil([&] { return step(2) == QPoint(28, 28) && step(3) == QPoint(28, 28); }));
    const QImage last = settledGrab(*windows.back());
    EXPECT_EQ(last.pixel(60, 45), QColor::fromHsv(200, 200, 220).rgb());
    EXPECT_EQ(step(3), QPoint(28, 28));

    ASSERT_TRUE(Pasteboard::general().write({ { PasteboardType::plainText, "A pinned note\r\nwith two lines  \n" } }));
    ASSERT_TRUE(PinLauncher::pinClipboardTextIfAvailable());
    EXPECT_EQ(ToastWindow::current()->message(), Localizer::string(QStringLiteral("pinFromClipboardTextHint")));
    PinWindow* text = PinWindowManager::shared().windows().back();
    text->move(2200, 150);
    const QImage card = settledGrab(*text);
    // A light card, whatever the palette, cut to its round corners.
    EXPECT_GT(QColor(card.pixel(card.width() - 20, card.height() / 2)).lightness(), 230);
    EXPECT_EQ(card.pixel(0, 0), rgb(backdrop));
    EXPECT_EQ(card.pixel(card.width() - 1, card.height() - 1), rgb(backdrop));
    keepScreenshot(*text, QStringLiteral("pin-text-light"));

    // Dark appearance: the image pin's toolbar follows it, the card stays light.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    xdotool(QStringList { "mousemove" } + at(*image, QPointF(300, 200)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return imageContent(image)->isToolbarVisible(); }));
    keepScreenshot(*image, QStringLiteral("pin-image-dark"));
    xdotool(QStringList { "mousemove" } + at(*text, QPointF(text->width() - 10, text->height() - 10)));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        auto* content = qobject_cast<TextPinContentView*>(text->contentView());
        return content && content->isToolbarVisible();
    }));
    keepScreenshot(*text, QStringLiteral("pin-text-dark"));
}

// The toolbar shows when the pointer reaches the image, fades 2 s later while
// the pointer stays on the image, and returns over its own place.
TEST_F(PinsOnTheDesktop, TheToolbarFadesTwoSecondsAfterThePointerArrivedAndReturnsOverItsPlace)
{
    PinContentView* view = pinnedPicture(QSize(300, 200), QColor(40, 160, 90), QPointF(200, 500));
    EXPECT_FALSE(view->isToolbarVisible());
    EXPECT_EQ(view->toolbar()->geometry(), QRect(8, 8, 202, 32));

    xdotool(QStringList { "mousemove" } + at(*view, QPointF(250, 150)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->isToolbarVisible(); }));
    QElapsedTimer shown;
    shown.start();
    // Movement over the image does not postpone the fade.
    xdotool(QStringList { "mousemove" } + at(*view, QPointF(260, 160)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !view->isToolbarVisible(); }, 30000));
    EXPECT_GE(shown.elapsed(), 1800);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->toolbar()->isHidden(); }));

    xdotool(QStringList { "mousemove" } + at(*view, QPointF(100, 20)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->isToolbarVisible(); }));
    xdotool({ "mousemove", "10", "1070" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !view->isToolbarVisible(); }));
}

TEST_F(PinsOnTheDesktop, AWheelNotchZoomsAroundThePointer)
{
    PinContentView* view = pinnedPicture(QSize(400, 300), Qt::darkCyan, QPointF(300, 300));
    PinWindow* window = view->pinWindow();
    const QRectF before = window->frameInScreen();
    xdotool(QStringList { "mousemove" } + at(*view, QPointF(300, 150)));
    // The pin has seen the pointer arrive, so the notch goes to it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->isToolbarVisible(); }));
    xdotool({ "click", "4" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->zoomScale() > 1; }));
    EXPECT_NEAR(view->zoomScale(), std::pow(1.002, 10), 1e-9);
    const QRectF after = window->frameInScreen();
    // The unit point (0.75, 0.5) under the pointer keeps its place on screen.
    EXPECT_NEAR(after.x() + after.width() * 0.75, before.x() + before.width() * 0.75, 1e-6);
    EXPECT_NEAR(after.y() + after.height() * 0.5, before.y() + before.height() * 0.5, 1e-6);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window->geometry().width() == int(after.width()); }));
}

// A press and release with no time between them (some touchpads tap so) is
// a click: the pin stays where it is while the pointer moves on and clicks
// elsewhere. A press, a move and a release still drag it.
TEST_F(PinsOnTheDesktop, AClickWithNoGapLeavesThePinInPlaceAndADragMovesIt)
{
    PinContentView* view = pinnedPicture(QSize(300, 200), QColor(200, 90, 40), QPointF(400, 400));
    PinWindow* window = view->pinWindow();
    const QPoint before = window->geometry().topLeft();

    // xdotool sends the release right after the press.
    xdotool(QStringList { "mousemove" } + at(*view, QPointF(150, 150)) + QStringList { "click", "1" });
    TestSupport::waitUntil([] { return false; }, 300);
    // The pointer goes on in a few steps, off the pin, and clicks there.
    for (int step = 0; step < 4; ++step) {
        xdotool({ "mousemove_relative", "--", "60", "40" });
        TestSupport::waitUntil([] { return false; }, 100);
    }
    xdotool({ "click", "1" });
    EXPECT_FALSE(TestSupport::waitUntil([&] { return window->geometry().topLeft() != before; }, 1500))
        << "the pin went to " << window->geometry().x() << ", " << window->geometry().y();

    const QPoint start = window->geometry().topLeft();
    xdotool(QStringList { "mousemove" } + at(*view, QPointF(150, 150))
        + QStringList { "mousedown", "1", "sleep", "0.2", "mousemove_relative", "--", "20", "10", "sleep", "0.1",
            "mousemove_relative", "--", "30", "20", "sleep", "0.2", "mouseup", "1" });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return window->geometry().topLeft() == start + QPoint(50, 30); }))
        << "the pin is at " << window->geometry().x() << ", " << window->geometry().y();
}

// A text longer than its card opens on its first line, cut or not. A card
// taller than the screen keeps the width the text asked for and is cut to
// the screen's height; a cut text's notice stays readable under the text.
TEST_F(PinsOnTheDesktop, LongTextsOpenOnTheirFirstLineInACardCutToTheScreen)
{
    using TextPinLayout::Notice;
    const auto numbered = [](qsizetype characters) {
        QString text;
        for (int line = 1; text.size() < characters; ++line) {
            text += QStringLiteral("line %1 of a long text copied whole from a report\n").arg(line);
        }
        return text.left(characters);
    };
    const struct {
        const char* name;
        QString text;
        Notice notice;
    } cases[] = {
        { "a few thousand characters", numbered(2727), Notice::none },
        { "a text at the bound", numbered(TextPinLayout::maxCharacters), Notice::none },
        { "a text past the bound", numbered(TextPinLayout::maxCharacters * 2), Notice::cut },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Pasteboard::general().write({ { PasteboardType::plainText, c.text.toUtf8() } }));
        ASSERT_TRUE(PinLauncher::pinClipboardTextIfAvailable());
        PinWindow* window = PinWindowManager::shared().windows().back();
        auto* card = qobject_cast<TextPinContentView*>(window->contentView());
        ASSERT_TRUE(card);
        ASSERT_EQ(card->notice(), c.notice);
        const QImage shown = settledGrab(*window);

        // The first line at the top of the text.
        const TextPinDisplayTextView* text = card->displayTextView();
        const QTextBlock top = text->cursorForPosition(QPoint(1, 1)).block();
        EXPECT_EQ(top.blockNumber(), 0) << "the card opens on: " << top.text().toStdString();

        // As wide as the text asks, as high as the screen allows.
        const QRectF visible = YUpGeometry::visibleFrame(window->screen());
        const QSizeF asked
            = TextPinLayout::size(card->text(), TextPinLayout::maxWidth(visible.width()), card->notice());
        ASSERT_GT(asked.height(), visible.height());
        EXPECT_EQ(window->width(), int(asked.width()));
        EXPECT_EQ(window->height(), int(std::max(visible.height() - 80, 200.0)));
        EXPECT_TRUE(window->screen()->availableGeometry().contains(window->geometry()));

        // The rest of the text comes into sight under the wheel.
        xdotool(QStringList { "mousemove" } + at(*card, QPointF(card->width() / 2, card->height() / 2))
            + QStringList { "click", "5", "click", "5" });
        EXPECT_TRUE(TestSupport::waitUntil([&] { return text->cursorForPosition(QPoint(1, 1)).blockNumber() > 0; }));

        // The notice: the whole of it in its band, inked, inside the card.
        const QRect band = card->noticeRect(card->size()).toRect();
        if (c.notice == Notice::none) {
            EXPECT_EQ(band.height(), 0);
            continue;
        }
        EXPECT_TRUE(card->rect().contains(band));
        EXPECT_GE(band.height(), TextPinLayout::noticeHeight(Notice::cut, card->width()));
        EXPECT_LE(band.height(), 60) << "the notice wraps onto many lines";
        int inked = 0;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                inked += QColor(shown.pixel(x, y)).lightness() < 160 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 20);
        keepScreenshot(*window, QStringLiteral("pin-text-cut"));
    }
}

// The toolbar of a real pin, faded in over the image, casts its shadow onto
// it: just under the bar the image is darker than it is away from the bar.
// The shadow is drawn inside the pin's window, with a compositor or without.
TEST_F(PinsOnTheDesktop, TheToolbarOfAPinCastsItsShadowOnTheImage)
{
    const QColor light(235, 235, 235);
    for (const bool composited : { false, true }) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        if (composited) {
            ASSERT_TRUE(startCompositor());
        }
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(light);
        PinWindow* window = PinLauncher::makeWindow(
            PointImage::fromPixels(picture), QSizeF(400, 300), QPointF(300, 400), std::nullopt, false);
        PinContentView* view = imageContent(window);
        // The pin is on the screen before the pointer goes to it.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return QColor(grab(window->geometry()).pixel(200, 150)) == light; }, kScreenMs));
        // On the bar itself the pointer keeps it shown.
        const QRect bar = view->toolbar()->geometry();
        xdotool(QStringList { "mousemove" } + at(*view, QPointF(bar.center())));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return view->isToolbarVisible(); }))
            << "pointer at " << QCursor::pos().x() << ", " << QCursor::pos().y() << ", the pin at "
            << window->geometry().x() << ", " << window->geometry().y() << (view->underMouse() ? ", under it" : "");
        const QPoint under(bar.center().x(), bar.bottom() + 3);
        const QPoint away(bar.center().x(), bar.bottom() + 60);
        QImage shown;
        const bool shaded = TestSupport::waitUntil(
            [&] {
                shown = grab(window->geometry());
                return QColor(shown.pixel(under)).lightness() < light.lightness() - 6;
            },
            kScreenMs);
        EXPECT_TRUE(shaded) << "under the bar: " << QColor(shown.pixel(under)).name().toStdString();
        EXPECT_EQ(shown.pixel(away), light.rgb());
        keepScreenshot(*window,
            composited ? QStringLiteral("pin-toolbar-shadow-composited") : QStringLiteral("pin-toolbar-shadow"));
        window->closePin();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PinsOnTheDesktop, CopyOffersPngAndTiffToOtherClients)
{
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    PinWindow* window = PinLauncher::makeWindow(
        PointImage::fromPixels(picture), QSizeF(64, 48), QPointF(300, 300), std::nullopt, false);
    settledGrab(*window);
    imageContent(window)->copyPinnedImage();
    EXPECT_EQ(ToastWindow::current()->message(), Localizer::string(QStringLiteral("copiedToClipboard")));
    const QByteArray targets = runClient(QStringLiteral("xclip"), { "-selection", "clipboard", "-t", "TARGETS", "-o" });
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("image/tiff")) << targets.toStdString();
    const QByteArray png = runClient(QStringLiteral("xclip"), { "-selection", "clipboard", "-t", "image/png", "-o" });
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(64, 48));
}

// A drag of more than 3 points on the drag button drops the PNG file into
// another client, which opens it; the file goes once the delay after the
// drag has passed.
TEST_F(PinsOnTheDesktop, DraggingOutDropsAPngFileIntoAnotherClient)
{
    QImage picture(320, 240, QImage::Format_ARGB32);
    picture.fill(QColor(250, 200, 20));
    PinWindow* window = PinLauncher::makeWindow(
        PointImage::fromPixels(picture), QSizeF(320, 240), QPointF(300, 300), std::nullopt, false);
    PinContentView* view = imageContent(window);
    view->dragFileRemovalDelayMs = 400;
    settledGrab(*window);

    QProcess target;
    target.start(QStringLiteral(PIN_DROP_TARGET), {});
    ASSERT_TRUE(target.waitForStarted(5000));
    QByteArray output;
    const auto line = [&](const char* prefix) {
        TestSupport::waitUntil(
            [&] {
                output += target.readAllStandardOutput();
                return output.contains(prefix) && output.endsWith('\n');
            },
            20000);
        const int start = output.indexOf(prefix);
        return start < 0 ? QList<QByteArray>() : output.mid(start, output.indexOf('\n', start) - start).split(' ');
    };
    const QList<QByteArray> ready = line("ready");
    ASSERT_EQ(ready.size(), 5);
    const QPoint drop(ready[1].toInt() + ready[3].toInt() / 2, ready[2].toInt() + ready[4].toInt() / 2);

    xdotool(QStringList { "mousemove" } + at(*view, QPointF(150, 120)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->isToolbarVisible(); }));
    PinToolbarDragButton* button = view->toolbar()->dragButton();
    const QPoint handle = button->mapToGlobal(button->rect().center());
    // The drag runs its own loop until the drop, so the pointer moves in one
    // script started beforehand; it ends with the test at the latest, never
    // to press a button in a later one.
    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"),
        { "mousemove", QString::number(handle.x()), QString::number(handle.y()), "sleep", "0.2", "mousedown", "1",
            "sleep", "0.2", "mousemove_relative", "--", "6", "0", "sleep", "0.3", "mousemove",
            QString::number(drop.x() - 20), QString::number(drop.y()), "sleep", "0.3", "mousemove",
            QString::number(drop.x()), QString::number(drop.y()), "sleep", "0.5", "mouseup", "1" });
    const QList<QByteArray> dropped = line("dropped");
    ASSERT_EQ(dropped.size(), 3) << output.toStdString();
    const QString file = QString::fromLocal8Bit(dropped[1]);
    EXPECT_EQ(dropped[2], "320x240");
    const QFileInfo info(file);
    const QRegularExpression name(
        QStringLiteral("^vistel-pin-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"));
    EXPECT_TRUE(name.match(info.fileName()).hasMatch()) << file.toStdString();
    EXPECT_EQ(info.dir().dirName(), PinImageDragPayload::directoryName);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !QFile::exists(file); }));
    target.waitForFinished(5000);
    pointer.waitForFinished(5000);
}
