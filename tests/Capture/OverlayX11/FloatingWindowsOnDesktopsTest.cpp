#include "Capture/Overlay/CaptureEnvironment.h"
#include "Capture/Overlay/CursorChipWindow.h"
#include "Capture/Overlay/MagnifierLensPanelWindow.h"
#include "Capture/Screen/ScreenCapturer.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToastWindow.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"

#include <QDir>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

constexpr quint32 backdrop = 0x3366cc;

QRgb rgb(quint32 colour)
{
    return 0xff000000u | colour;
}

// Our floating windows over a plain coloured window on the private Xvfb,
// read back through the root window as a screenshot tool would.
class FloatingWindowsOnDesktops : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
        backdropWindow = server->createWindow(QRect(1400, 300, 1200, 600), backdrop);
    }
    void TearDown() override
    {
        ToastWindow::dismissForCaptureIfNeeded();
        X11DesktopTest::TearDown();
    }

    QImage grab(const QRect& rootRect) const
    {
        return backend->grabRoot(rootRect).convertToFormat(QImage::Format_RGB32);
    }

    // Waits until the window is on screen and the screen no longer changes there.
    QImage settledGrab(const QWidget& window) const
    {
        QImage previous;
        QImage current;
        TestSupport::waitUntil(
            [&] {
                previous = current;
                TestSupport::waitUntil([] { return false; }, 60);
                current = grab(window.geometry());
                return current == previous && current.pixel(current.width() / 2, current.height() / 2) != rgb(backdrop);
            },
            kScreenMs);
        return current;
    }

    std::shared_ptr<X11CaptureBackend> backend;
    xcb_window_t backdropWindow = 0;
};

TEST_F(FloatingWindowsOnDesktops, AToastIsNeverInACaptureOfTheRectangleUnderIt)
{
    ToastWindow::show(QStringLiteral("Copied to clipboard"), nullptr, 30);
    QPointer<ToastWindow> toast = ToastWindow::current();
    const QImage shown = settledGrab(*toast);
    ASSERT_NE(shown.pixel(shown.width() / 2, shown.height() / 2), rgb(backdrop));

    // The program's own environment, as every still capture of it gets it.
    const ScreenCapturer::Environment environment = CaptureEnvironment::live(backend);
    const QRectF rect(QRectF(toast->geometry()).adjusted(-20, -20, 20, 20));
    const CaptureScreen screen { backend->shareableContent({}).displays.front().displayID, QRectF(0, 0, 3840, 1080),
        1 };
    const auto image = ScreenCapturer::capture(environment, rect, screen, {}, nullptr, 5.0);
    ASSERT_TRUE(image);
    const QImage pixels = image->pixels.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            ASSERT_EQ(pixels.pixel(x, y), rgb(backdrop)) << x << "," << y;
        }
    }
    // The toast is back on screen for the user.
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->isVisible());
}

// openbox alone composites nothing; with picom everything is composited.
class FloatingWindowsOnOpenbox : public FloatingWindowsOnDesktops, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        FloatingWindowsOnDesktops::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(startWindowManager());
        if (GetParam()) {
            ASSERT_TRUE(startCompositor());
            // picom owns its selection before it composites, and a window
            // mapped in between stays opaque: wait until a probe toast
            // shows the backdrop through its transparent corner.
            ASSERT_TRUE(TestSupport::waitUntil(
                [&] {
                    ToastWindow::show(QStringLiteral("probe"), nullptr, 30);
                    const QImage shot = settledGrab(*ToastWindow::current());
                    ToastWindow::dismissForCaptureIfNeeded();
                    return shot.pixel(0, 0) == rgb(backdrop);
                },
                20000));
        }
    }

    // What a screenshot shows of the window: its corners are the backdrop
    // (never black), its middle is the window's own opaque surface. Kept as
    // a PNG when VISTEL_SCREENSHOT_DIR names a folder.
    void expectRoundedOverBackdrop(const QWidget& window, const QString& name)
    {
        const QImage shot = settledGrab(window);
        if (const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
            grab(window.geometry().adjusted(-16, -16, 16, 16))
                .save(QDir(dir).filePath(name + (GetParam() ? "-picom.png" : "-openbox.png")));
        }
        const int w = shot.width() - 1;
        const int h = shot.height() - 1;
        for (const QPoint corner : { QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h) }) {
            EXPECT_EQ(shot.pixel(corner), rgb(backdrop))
                << name.toStdString() << " corner " << corner.x() << "," << corner.y();
        }
        const QColor middle = shot.pixelColor(shot.width() / 2, 3);
        EXPECT_NE(middle.rgb(), rgb(backdrop));
        EXPECT_GT(middle.value(), 20) << name.toStdString() << " shows black";
    }
};

TEST_P(FloatingWindowsOnOpenbox, ToastChipAndLoupeHaveRoundedCornersAndNoBlack)
{
    ToastWindow::show(QStringLiteral("Copied to clipboard"), nullptr, 30);
    QPointer<ToastWindow> toast = ToastWindow::current();
    EXPECT_EQ(FloatingWindowStack::shared().isTranslucent(toast), GetParam());
    expectRoundedOverBackdrop(*toast, "toast");

    // Pointers in global screen coordinates (y up from the bottom of the display).
    CursorChipWindow chip(QStringLiteral("Recognise text"), [] { return QPointF(1600, 1080 - 450); });
    chip.show();
    EXPECT_EQ(FloatingWindowStack::shared().isTranslucent(&chip), GetParam());
    expectRoundedOverBackdrop(chip, "chip");
    chip.dismiss();

    MagnifierLensPanelWindow loupe([] { return QPointF(2200, 1080 - 450); });
    loupe.startTracking();
    expectRoundedOverBackdrop(loupe, "loupe");
    loupe.stopTracking();
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutPicom, FloatingWindowsOnOpenbox, ::testing::Bool(),
    [](const auto& instance) { return instance.param ? "picom" : "plain"; });

} // namespace
