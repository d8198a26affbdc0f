/*
 * Walks the update progress window through spinner, bar and spinner again on an X11 desktop, once
 * per appearance, checking geometry, reported state and pixels read back from the root window.
 * SetUp covers the screen with a known colour, starts a window manager and swaps the application
 * palette; TearDown dismisses the window, waits for its deletion and puts the palette back. The
 * window is reached through static show, current and dismiss calls, so it would outlive the test
 * without that last step. Pictures are compared only in part, and are saved when the environment
 * names a directory.
 */
#include "Platform/X11/X11CaptureBackend.h"
#include "Update/UpdateProgressWindow.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Holds no alpha byte. Grabs are converted to RGB32, whose pixels read back with alpha 0xff, so
// comparisons first OR in 0xff000000.
constexpr quint32 backdrop = 0x2d7d46;

using Style = UpdateProgressWindow::Style;

// The window over a plain coloured desktop, read back from the root window.
// The parameter picks the dark appearance.
class UpdateProgressWindowX11 : public TestSupport::X11DesktopTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the server is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        server->createWindow(QGuiApplication::primaryScreen()->geometry(), backdrop);
        ASSERT_TRUE(startWindowManager());
        backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
        saved = QApplication::palette();
        QPalette palette = saved;
        const QColor window = GetParam() ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf2, 0xf2, 0xf2);
        palette.setColor(QPalette::Window, window);
        for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text }) {
            palette.setColor(role, GetParam() ? Qt::white : Qt::black);
        }
        QApplication::setPalette(palette);
    }
    void TearDown() override
    {
        // Taken before dismiss(), because current() is null right afterwards while the widget
        // still lives through its fade. The QPointer turns null once the widget is destroyed.
        const QPointer<UpdateProgressWindow> window = UpdateProgressWindow::current();
        UpdateProgressWindow::dismiss();
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            // Qt holds deleteLater() back until control returns to a suitable event loop, so each
            // poll delivers the pending deletions by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !window;
        }));
        QApplication::setPalette(saved);
        X11DesktopTest::TearDown();
    }

    // A turning spinner never settles: after 5 s the last picture serves.
    QImage settledGrab(const QRect& rect) const
    {
        QImage previous;
        QImage current;
        // Two grabs in a row must match. The first is compared with a null image, so at least two
        // rounds run. The centre pixel must also differ from the backdrop, or a still picture of
        // the bare desktop would count as settled.
        TestSupport::waitUntil(
            [&] {
                previous = current;
                // The condition is never true, so this is a plain 80 ms pause between grabs.
                TestSupport::waitUntil([] { return false; }, 80);
                current = backend->grabRoot(rect).convertToFormat(QImage::Format_RGB32);
                return current == previous
                    && current.pixel(current.width() / 2, current.height() / 2) != (0xff000000u | backdrop);
            },
            5000);
        return current;
    }

    void keep(const QImage& shot, const QString& name) const
    {
        // The suffix keeps the dark and light runs from overwriting each other's picture.
        if (const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
            shot.save(
                QDir(dir).filePath(name + (GetParam() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
    }

    std::shared_ptr<X11CaptureBackend> backend;
    QPalette saved;
};

TEST_P(UpdateProgressWindowX11, ShowsCentredAndChangesInPlace)
{
    UpdateProgressWindow::show(QStringLiteral("Checking for updates…"), Style::indeterminate());
    QPointer<UpdateProgressWindow> window = UpdateProgressWindow::current();
    ASSERT_TRUE(window);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(window->size(), QSize(320, 96));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center() rounds down from an inclusive right edge. With 1280 pixels available from x
    // = 0, the window spans 480 to 799, its centre reads 639, and adding 1 gives 640, half of
    // 1280.
    EXPECT_EQ(window->geometry().center().x() + 1, available.x() + available.width() / 2);
    EXPECT_EQ(window->geometry().center().y() + 1, available.y() + available.height() / 2);
    EXPECT_TRUE(window->isSpinning());
    EXPECT_FALSE(window->showsBar());
    // The spinner is centred vertically: (96 - 24) / 2 = 36. The label starts 14 pixels after its
    // right edge, 30 + 24 = 54, and ends at 68 + 224 = 292.
    EXPECT_EQ(window->spinnerGeometry(), QRect(30, 36, 24, 24));
    EXPECT_EQ(window->labelGeometry().x(), 68);
    EXPECT_EQ(window->labelGeometry().width(), 224);
    // The 12 pixel margin puts the window's own top left corner at (12, 12) in the picture.
    const QRect where = window->geometry().adjusted(-12, -12, 12, 12);
    const QImage spinning = settledGrab(where);
    keep(spinning, QStringLiteral("update-progress-checking"));
    // Rounded: the corners show the desktop.
    EXPECT_EQ(spinning.pixel(12, 12), 0xff000000u | backdrop);

    const QRect placed = window->geometry();
    // Fractions outside 0 to 1 are clamped for the bar, which counts in thousandths: -0.5 gives 0,
    // 0.42 gives 420 and 1.7 gives 1000.
    for (const double fraction : { -0.5, 0.42, 1.7 }) {
        UpdateProgressWindow::show(
            QStringLiteral("Downloading update… %1%").arg(int(fraction * 100)), Style::determinate(fraction));
        EXPECT_EQ(UpdateProgressWindow::current(), window.data()) << "updated in place";
        EXPECT_EQ(window->geometry(), placed);
        EXPECT_FALSE(window->isSpinning());
        EXPECT_TRUE(window->showsBar());
        EXPECT_EQ(window->barValue(), int(std::clamp(fraction, 0.0, 1.0) * 1000));
    }
    EXPECT_EQ(window->barGeometry(), QRect(32, 44, 256, 18));
    EXPECT_EQ(window->labelGeometry().x(), 32);
    // QRect::bottom() is the last row inside, so adding 1 gives the edge: 42, two pixels above the
    // bar's top at 44.
    EXPECT_EQ(window->labelGeometry().bottom() + 1, 96 - 54);
    // The loop ended on 1.7, so the bar is set back to 42% for the picture.
    UpdateProgressWindow::show(QStringLiteral("Downloading update… 42%"), Style::determinate(0.42));
    // Without this pause, two equal grabs of the previous content could pass as settled.
    TestSupport::waitUntil([] { return false; }, 200);
    keep(settledGrab(where), QStringLiteral("update-progress-downloading"));

    const QString longText = QStringLiteral("Installing update and some very long words that cannot fit on one line");
    UpdateProgressWindow::show(longText, Style::indeterminate());
    EXPECT_TRUE(window->isSpinning());
    EXPECT_FALSE(window->showsBar());
    EXPECT_EQ(window->message(), longText);
    // Only the drawn text is cut, ending in an ellipsis; message() keeps the full string.
    EXPECT_TRUE(window->shownText().endsWith(QChar(0x2026))) << window->shownText().toStdString();
    TestSupport::waitUntil([] { return false; }, 200);
    keep(settledGrab(where), QStringLiteral("update-progress-long"));

    // Dismissed, a new show builds a new window.
    UpdateProgressWindow::dismiss();
    EXPECT_EQ(UpdateProgressWindow::current(), nullptr);
    // A second dismiss with no current window must do nothing harmful.
    UpdateProgressWindow::dismiss();
    UpdateProgressWindow::show(QStringLiteral("Verifying update…"), Style::indeterminate());
    EXPECT_NE(UpdateProgressWindow::current(), nullptr);
    // The pointer still refers to the first window, so this shows that a new show during the fade
    // does not keep the old one alive.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !window;
        },
        5000))
        << "the old window goes after its fade";
}

INSTANTIATE_TEST_SUITE_P(Appearances, UpdateProgressWindowX11, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& instance) { return instance.param ? "dark" : "light"; });

} // namespace
