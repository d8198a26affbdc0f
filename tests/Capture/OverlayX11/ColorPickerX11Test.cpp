/*
 * Picks colours from a frozen picture of two real X11 monitors, with the pointer and keys driven
 * by xdotool. The fixture wires a runner to a live capture backend and records the picked colours,
 * the history entries and how often the picker finished. `startPicking` has to return before any
 * input is sent, because it waits until both panels are mapped and one of them has the keyboard.
 * The tests then change the desktop behind the panels, click or give up, and compare the records
 * with the pasteboard.
 */
#include "Capture/Overlay/ColorPickerRunner.h"
#include "Capture/Overlay/FrozenScreenColorSampler.h"
#include "Capture/Screen/CaptureScreen.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "support/TestSupport.h"
#include "support/x11/RootScreenshot.h"
#include "support/x11/TwoMonitorX11Test.h"
#include "support/x11/XdoTool.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The picker on the private Xvfb over two monitors, driven through XTest.
class ColorPickerX11 : public TestSupport::TwoMonitorX11Test {
protected:
    void SetUp() override
    {
        TwoMonitorX11Test::SetUp();
        // A skip or a fatal failure in the base ends only the base's SetUp, so it has to be
        // checked here before the server is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(startWindowManager());
        backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
        provider = std::make_unique<ScreenSnapshotProvider>(backend);
        runner = std::make_unique<ColorPickerRunner>(ColorPickerRunner::Environment {
            [this] {
                auto made = std::make_unique<FrozenScreenColorSampler>(*provider, [this](const QScreen* screen) {
                    return CaptureScreen::from(screen, backend->shareableContent(ContentListingOptions { true, true }))
                        .displayID;
                });
                // The runner gets the ownership with the return; the test keeps a QPointer, which
                // turns null by itself when the sampler is deleted.
                sampler = made.get();
                return made;
            },
            &pasteboard, [this](const QString& hex) { history.push_back(hex); } });
    }
    void TearDown() override
    {
        // The runner goes first, because the sampler it may still own holds a reference to
        // `*provider`.
        runner.reset();
        ToastWindow::dismissForCaptureIfNeeded();
        provider.reset();
        TwoMonitorX11Test::TearDown();
    }

    bool isViewable(const QWidget& widget) const
    {
        // The X server is asked instead of Qt, whose own visible flag can be set before the server
        // has mapped the window. Without a reply the widget counts as not viewable.
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(widget.winId())), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Starts the picker and waits until both displays are frozen under it.
    void startPicking()
    {
        // `finished` goes up however the picking ends, while `picked` grows only with a colour, so
        // the two together tell a pick from giving up.
        ASSERT_TRUE(runner->run(
            nullptr, [this](const QColor&, const QString& hex) { picked.push_back(hex); }, [this] { ++finished; }));
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                return sampler && sampler->panels().size() == 2
                    && std::all_of(sampler->panels().begin(), sampler->panels().end(),
                        [&](const QPointer<QWidget>& panel) { return panel && isViewable(*panel); });
            },
            10000));
        // Keys reach the picker once one of its panels has the keyboard.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                const QWindow* focused = QGuiApplication::focusWindow();
                return sampler && focused
                    && std::any_of(sampler->panels().begin(), sampler->panels().end(),
                        [&](const QPointer<QWidget>& panel) { return panel && panel->windowHandle() == focused; });
            },
            10000));
    }

    std::shared_ptr<X11CaptureBackend> backend;
    std::unique_ptr<ScreenSnapshotProvider> provider;
    FakePasteboard pasteboard;
    std::vector<QString> history;
    std::unique_ptr<ColorPickerRunner> runner;
    QPointer<FrozenScreenColorSampler> sampler;
    std::vector<QString> picked;
    int finished = 0;
};

TEST_F(ColorPickerX11, AClickPicksTheFrozenPixelOnEitherMonitor)
{
    TestSupport::ScopedDefaults defaults;
    // Override-redirect, so that the window manager places them where asked.
    server->createWindow(QRect(2200, 200, 300, 200), 0x336699, { .overrideRedirect = true });
    server->createWindow(QRect(300, 500, 300, 200), 0xcc3300, { .overrideRedirect = true });
    server->sync();

    startPicking();
    // The picture is frozen: what the desktop does now is not what is picked.
    server->destroyWindows();
    // The centre of the first window: 2200 + 150 and 200 + 100. That window no longer exists, so
    // its colour can come from the frozen picture alone.
    xdotool({ "mousemove", "2350", "300" });
    ASSERT_TRUE(sampler);
    EXPECT_EQ(sampler->colorAt(YUpGeometry::globalToScreen(QPointF(2350, 300))), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(sampler->colorAt(YUpGeometry::globalToScreen(QPointF(4000, 300))), std::nullopt) << "off every display";
    TestSupport::keepRootScreenshot(QStringLiteral("color-picker-loupe"));
    xdotool({ "click", "1" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(picked, (std::vector<QString> { QStringLiteral("#336699") }));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("#336699"));
    EXPECT_EQ(history, picked);
    ASSERT_NE(ToastWindow::current(), nullptr);
    EXPECT_EQ(ToastWindow::current()->message(), QStringLiteral("Copied #336699"));
    TestSupport::keepRootScreenshot(QStringLiteral("color-picker-toast"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return sampler.isNull(); })) << "the sampler and its panels go";

    // The left monitor's window is gone now: its desktop background is picked.
    ToastWindow::dismissForCaptureIfNeeded();
    startPicking();
    xdotool({ "mousemove", "450", "600", "click", "1" });
    // The counter is not reset between the two runs, so the second end makes it 2.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished == 2; }));
    ASSERT_EQ(picked.size(), 2u);
    // The point 450, 600 was the centre of the red window, destroyed during the first run. Its
    // colour here would mean that the old picture had been used again.
    EXPECT_NE(picked[1], QStringLiteral("#CC3300"));
}

TEST_F(ColorPickerX11, EscapeAndARightClickGiveUpWithoutCopying)
{
    TestSupport::ScopedDefaults defaults;
    const std::vector<QStringList> giveUps { { "key", "Escape" }, { "click", "3" } };
    for (const QStringList& giveUp : giveUps) {
        // Both ways of giving up run on one fixture, so the end is counted from where the previous
        // round left it.
        const int before = finished;
        startPicking();
        xdotool({ "mousemove", "2100", "300" });
        xdotool(giveUp);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return finished == before + 1; })) << giveUp.join(' ').toStdString();
        EXPECT_FALSE(runner->isSampling());
    }
    EXPECT_TRUE(picked.empty());
    EXPECT_TRUE(history.empty());
    // Counting writes is stricter than looking at the contents: even an empty write would have
    // replaced what the user had copied.
    EXPECT_EQ(pasteboard.writeCount(), 0);
}

} // namespace
