/*
 * Checks where the small windows around a scroll capture are placed and which key events end the
 * capture. The placement functions are static and take plain rectangles, so they are tested
 * without a screen layout. They count y upwards, so a larger y is higher up. The key state
 * remembers the modifiers from one event to the next, which makes the order of the calls part of
 * those tests.
 */
#include "ScrollCapture/Window/ScrollCaptureHintWindow.h"
#include "ScrollCapture/Window/ScrollCaptureKeyState.h"
#include "ScrollCapture/Window/ScrollControlPanel.h"
#include "ScrollCapture/Window/ScrollPreviewWindow.h"

#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(ScrollCapturePanelsTest, ThePreviewGoesRightOfTheSelectionOrLeftWhenItWouldLeaveTheFrame)
{
    const QRectF visible(0, 0, 1920, 1050);
    const QRectF middle(400, 300, 600, 500);
    // The selection ends at x 1000, and a gap of 12 gives 1012. Its upper edge is at 300 + 500 =
    // 800, and 800 - 408 = 392 lines the tops up.
    EXPECT_EQ(ScrollPreviewWindow::frameFor(middle, visible), QRectF(1012, 392, 128, 408));
    const QRectF nearRight(1700, 300, 150, 500);
    // On the right the preview would end at 1850 + 12 + 128 = 1990, past 1920, so it goes to 1700
    // - 12 - 128 = 1560.
    EXPECT_EQ(ScrollPreviewWindow::frameFor(nearRight, visible), QRectF(1560, 392, 128, 408));
    // Not over the stop button standing beside the selection.
    EXPECT_EQ(ScrollPreviewWindow::frameFor(middle, visible, QRectF(1010, 700, 52, 52)).x(), 400 - 128 - 12);
    EXPECT_EQ(ScrollPreviewWindow::frameFor(middle, visible, QRectF(400, 200, 52, 52)).x(), 1012);
    // Without a visible frame, always on the left.
    EXPECT_EQ(ScrollPreviewWindow::frameFor(middle, QRectF()).x(), 400 - 128 - 12);

    ScrollPreviewWindow preview;
    EXPECT_EQ(preview.size(), QSize(128, 408));
    EXPECT_FALSE(preview.isVisible());
    EXPECT_TRUE(preview.testAttribute(Qt::WA_TransparentForMouseEvents)
        || (preview.windowFlags() & Qt::WindowTransparentForInput));
}

TEST(ScrollCapturePanelsTest, TheHintSitsJustOutsideTheSelection)
{
    const QRectF visible(0, 0, 1920, 1050);
    const QSizeF size(300, 32);
    // Above, centred, 12 pt from the selection's top edge (y-up).
    EXPECT_EQ(ScrollCaptureHintWindow::frameFor(size, QRectF(400, 300, 600, 500), visible), QRectF(550, 812, 300, 32));
    // No room above: below the selection.
    EXPECT_EQ(ScrollCaptureHintWindow::frameFor(size, QRectF(400, 300, 600, 740), visible), QRectF(550, 256, 300, 32));
    // A text wider than the selection stays centred on it.
    EXPECT_EQ(ScrollCaptureHintWindow::frameFor(QSizeF(500, 32), QRectF(400, 300, 100, 100), visible).x(), 200);

    ScrollCaptureHintWindow hint(QStringLiteral("<b>Scrolling</b>"));
    EXPECT_TRUE(hint.present(QRectF(400, 300, 600, 500), { visible }));
    EXPECT_EQ(hint.text(), QStringLiteral("<b>Scrolling</b>"));
    EXPECT_TRUE(hint.windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_GE(hint.width(), 28);
}

TEST(ScrollCapturePanelsTest, ControlPanelsHoldTheirButtonInsetBySixAndRunTheirAction)
{
    int taps = 0;
    auto* button = new QPushButton();
    // The action holds a reference to taps, so taps has to outlive the window. The window is 40 +
    // 2 * 6 = 52 wide and high.
    ScrollCaptureControlWindow stop(QRectF(500, 100, 40, 40), button, [&] { ++taps; });
    EXPECT_EQ(stop.size(), QSize(52, 52));
    EXPECT_EQ(button->geometry(), QRect(6, 6, 40, 40));
    EXPECT_FALSE(stop.windowFlags() & Qt::WindowTransparentForInput);
    button->click();
    EXPECT_EQ(taps, 1);

    // Centred across, (1920 - 56) / 2 = 932, and 36 above the lower edge of the available frame,
    // 40 + 36 = 76.
    EXPECT_EQ(ScrollCropControlWindow::frameFor(QRectF(0, 40, 1920, 1000)), QRectF(932, 76, 56, 44));
}

TEST(ScrollCaptureKeyStateTest, KeysDownAndModifiersPressedFinishReleasesDoNot)
{
    using Change = ScrollCaptureKeyState::Change;
    constexpr quint32 shift = 0x200;
    constexpr quint32 command = 0x100;
    ScrollCaptureKeyState state { shift };
    // Shift held from the start, still held: nothing new.
    EXPECT_FALSE(state.isFinishKey(Change::modifiersChanged, shift));
    // Each call also stores the modifiers it was given. Command is new here, but no longer in the
    // next call, where only shift has gone.
    EXPECT_TRUE(state.isFinishKey(Change::modifiersChanged, shift | command));
    EXPECT_FALSE(state.isFinishKey(Change::modifiersChanged, command));
    EXPECT_FALSE(state.isFinishKey(Change::modifiersChanged, 0));
    EXPECT_TRUE(state.isFinishKey(Change::capsLock, 0));
    EXPECT_TRUE(state.isFinishKey(Change::keyDown));
    EXPECT_FALSE(state.isFinishKey(Change::other));

    struct Case {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool finishes;
    };
    // The cases share one state and run in order. A pressed modifier counts even when the event's
    // modifiers do not list it yet, as with Control in the second case. A released one may still
    // be listed, as in the third, and must not count as pressed.
    const Case cases[] = {
        { QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, false },
        { QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier, true },
        { QEvent::KeyRelease, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier, false },
        { QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, false },
        { QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, true },
        { QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, true },
        { QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, false },
    };
    ScrollCaptureKeyState local { shift };
    for (const Case& c : cases) {
        const QKeyEvent event(c.type, c.key, c.modifiers);
        EXPECT_EQ(local.isFinishKey(event), c.finishes) << c.key << " " << int(c.type);
    }
}
